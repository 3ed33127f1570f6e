/*
 * Loads the language subtag registry into tables keyed by name, and answers questions from them:
 * the tag for a set of names, a name for a tag, and the names that match a search text. Init feeds
 * the file line by line through a tsRecord, which tStoreRecord turns into one table entry for each
 * name. The tables are static and shared by all tcLanguageDatabase objects, so they must be loaded
 * by tInitLanguageDatabase before a search or a code lookup, and they go with
 * tDoneLanguageDatabase. A separate list of right-to-left codes is loaded and cleared alongside.
 */
#include "languages/vkLanguageDatabase.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkTextFile.h"

#include <wx/string.h>

#include <chrono>
#include <cstdio>
#include <cwctype>
#include <unordered_map>

// The tables may hold several entries under one name, which is why lookups go through
// tFindPreferred. This pointer doubles as the mark that loading has happened: Init does nothing
// while it is set.
tsLanguageMap* tcLanguageDatabase::m_paLanguageList = nullptr;
tsSubtagMap* tcLanguageDatabase::m_paScriptList = nullptr;
tsSubtagMap* tcLanguageDatabase::m_paRegionList = nullptr;
tsSubtagMap* tcLanguageDatabase::m_paGrandFatherList = nullptr;
tsSubtagMap* tcLanguageDatabase::m_paRedundantList = nullptr;

// Constant-initialised: constexpr constructor, no dynamic initialisation.
tcLanguageCodeSet g_RightToLeftLanguages;
tcLanguageDatabase* g_pLanguageDatabase = nullptr;

// Spellings that differ only in case compare as equal, so a map ordered by this keeps "french" and
// "French" side by side under one key. When one text begins with the other, the shorter comes
// first.
bool tcNoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        wint_t ca = std::towlower(static_cast<wint_t>(a[i])), cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

void tcLanguageCodeSet::insert(const std::wstring& sCode)
{
    // The set is allocated on the first insert, which is what lets the object itself be
    // constant-initialised.
    if (!m_pSet)
        m_pSet = new std::set<std::wstring>;
    m_pSet->insert(sCode);
}

// Works in one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". Whatever is no known reference is copied unchanged, beginning with its '&'.
std::wstring tUnescapeXMLCharRefs(const std::wstring& sText)
{
    if (sText.find(L'&') == std::wstring::npos)
        return sText;
    static const struct
    {
        const wchar_t* sName;
        wchar_t c;
    } aNamed[] = {{L"lt;", L'<'}, {L"gt;", L'>'}, {L"amp;", L'&'}, {L"apos;", L'\''}, {L"quot;", L'"'}};
    std::wstring sOut;
    sOut.reserve(sText.size());
    for (size_t i = 0; i < sText.size();)
    {
        if (sText[i] != L'&')
        {
            sOut += sText[i++];
            continue;
        }
        size_t nSemi = sText.find(L';', i);
        // Needs at least one character between "&#" and ';', and a ';' no more than 12 places on,
        // so a stray '&' does not pair up with a distant semicolon. "&#233;" and "&#xE9;" both
        // give U+00E9.
        if (nSemi != std::wstring::npos && i + 2 < nSemi && sText[i + 1] == L'#' && nSemi - i <= 12)
        {
            bool bHex = sText[i + 2] == L'x' || sText[i + 2] == L'X';
            size_t nStart = i + (bHex ? 3 : 2);
            uint32_t u = 0;
            // False for "&#x;", which has a prefix but no digits.
            bool bOk = nStart < nSemi;
            for (size_t k = nStart; k < nSemi && bOk; ++k)
            {
                wchar_t c = sText[k];
                if (c >= L'0' && c <= L'9')
                    u = u * (bHex ? 16 : 10) + (c - L'0');
                else if (bHex && c >= L'a' && c <= L'f')
                    u = u * 16 + (c - L'a' + 10);
                else if (bHex && c >= L'A' && c <= L'F')
                    u = u * 16 + (c - L'A' + 10);
                else
                    bOk = false;
            }
            // Zero and numbers past U+10FFFF are no usable characters; such a reference stays in
            // the text as written.
            if (bOk && u != 0 && u < 0x110000)
            {
                sOut += static_cast<wchar_t>(u);
                i = nSemi + 1;
                continue;
            }
        }
        bool bNamed = false;
        // Comparing at i + 1 is valid even for a '&' at the very end, since that position then
        // equals size() and nothing matches.
        for (const auto& n : aNamed)
            if (sText.compare(i + 1, std::wcslen(n.sName), n.sName) == 0)
            {
                sOut += n.c;
                i += 1 + std::wcslen(n.sName);
                bNamed = true;
                break;
            }
        if (!bNamed)
            sOut += sText[i++];
    }
    return sOut;
}

namespace
{
// The values from REC_LANGUAGE on index g_asTypeLines, and Init loops from the first to the last
// of them, so both lists must keep the same order.
enum teRecord
{
    REC_NONE = -1,
    REC_LANGUAGE,
    REC_EXTLANG,
    REC_SCRIPT,
    REC_REGION,
    REC_VARIANT,
    REC_GRANDFATHERED,
    REC_REDUNDANT
};

// F_COUNT gives the size of the field array in tsRecord, so it has to stay last.
enum teField
{
    F_SUBTAG,
    F_DESCRIPTION,
    F_ADDED,
    F_SUPPRESS_SCRIPT,
    F_PREFERRED_VALUE,
    F_DEPRECATED,
    F_COMMENTS,
    F_SCOPE,
    F_MACROLANGUAGE,
    F_PREFIX,
    F_COUNT
};

struct tsLabel
{
    const wchar_t* sLabel;
    teField nField;
};

// Compared with the whole line, so a line with anything more on it opens no record.
const wchar_t* const g_asTypeLines[] = {L"Type: language", L"Type: extlang",       L"Type: script",
                                        L"Type: region",   L"Type: variant",       L"Type: grandfathered",
                                        L"Type: redundant"};

// The labels of each record type, in the order they are tried; null ends.
const tsLabel g_aLanguageLabels[] = {
    {L"Subtag: ", F_SUBTAG},          {L"Description: ", F_DESCRIPTION},     {L"Added: ", F_ADDED},
    {L"Suppress-Script: ", F_SUPPRESS_SCRIPT}, {L"Preferred-Value: ", F_PREFERRED_VALUE},
    {L"Deprecated: ", F_DEPRECATED},  {L"Comments: ", F_COMMENTS},           {L"Scope: ", F_SCOPE},
    {L"Macrolanguage: ", F_MACROLANGUAGE}, {L"Prefix: ", F_PREFIX},          {nullptr, F_COUNT}};
// A field whose label is missing from a record type's table is passed over by tReadRecordLine and
// stays empty in the stored entry.
const tsLabel g_aScriptLabels[] = {{L"Subtag: ", F_SUBTAG},
                                   {L"Description: ", F_DESCRIPTION},
                                   {L"Added: ", F_ADDED},
                                   {L"Comments: ", F_COMMENTS},
                                   {nullptr, F_COUNT}};
const tsLabel g_aRegionLabels[] = {{L"Subtag: ", F_SUBTAG},         {L"Description: ", F_DESCRIPTION},
                                   {L"Added: ", F_ADDED},           {L"Preferred-Value: ", F_PREFERRED_VALUE},
                                   {L"Deprecated: ", F_DEPRECATED}, {L"Comments: ", F_COMMENTS},
                                   {nullptr, F_COUNT}};
const tsLabel g_aVariantLabels[] = {{L"Subtag: ", F_SUBTAG}, {L"Description: ", F_DESCRIPTION},
                                    {L"Added: ", F_ADDED},   {L"Prefix: ", F_PREFIX},
                                    {L"Comments: ", F_COMMENTS}, {nullptr, F_COUNT}};
// Here "Tag: " fills the same field as "Subtag: " elsewhere, so m_sSubtag of such an entry holds a
// complete tag, which GetLanguageCode can return as it is.
const tsLabel g_aGrandfatheredLabels[] = {{L"Tag: ", F_SUBTAG},         {L"Description: ", F_DESCRIPTION},
                                          {L"Added: ", F_ADDED},        {L"Preferred-Value: ", F_PREFERRED_VALUE},
                                          {L"Deprecated: ", F_DEPRECATED}, {L"Comments: ", F_COMMENTS},
                                          {nullptr, F_COUNT}};
const tsLabel g_aRedundantLabels[] = {{L"Tag: ", F_SUBTAG},
                                      {L"Description: ", F_DESCRIPTION},
                                      {L"Deprecated: ", F_DEPRECATED},
                                      {L"Preferred-Value: ", F_PREFERRED_VALUE},
                                      {L"Added: ", F_ADDED},
                                      {nullptr, F_COUNT}};

// The default stands for REC_REDUNDANT. REC_NONE does not get here, because Init reads fields only
// while a record is open.
const tsLabel* tLabelsOf(int nType)
{
    switch (nType)
    {
    case REC_LANGUAGE:
    case REC_EXTLANG:
        return g_aLanguageLabels;
    case REC_SCRIPT:
        return g_aScriptLabels;
    case REC_REGION:
        return g_aRegionLabels;
    case REC_VARIANT:
        return g_aVariantLabels;
    case REC_GRANDFATHERED:
        return g_aGrandfatheredLabels;
    default:
        return g_aRedundantLabels;
    }
}

// One registry record while it is read.
struct tsRecord
{
    int m_nType = REC_NONE;
    // Several descriptions share one field, joined by '|' and taken apart again by tNamesOf.
    std::wstring m_asFields[F_COUNT];
    // The field that a continuation line extends; null before the first.
    std::wstring* m_pLast = nullptr;

    // m_pLast points into this object's own array, so a copied tsRecord would still point into the
    // first one. Setting it to null makes a continuation line that comes before any field be
    // ignored.
    void Open(int nType)
    {
        m_nType = nType;
        for (std::wstring& s : m_asFields)
            s.clear();
        m_pLast = nullptr;
    }
};

tsSubtagEntry tSubtagEntryOf(const tsRecord& r)
{
    tsSubtagEntry e;
    e.m_sSubtag = r.m_asFields[F_SUBTAG];
    e.m_sAdded = r.m_asFields[F_ADDED];
    e.m_sComments = r.m_asFields[F_COMMENTS];
    e.m_sDeprecated = r.m_asFields[F_DEPRECATED];
    e.m_sPreferredValue = r.m_asFields[F_PREFERRED_VALUE];
    return e;
}

tsLanguageEntry tLanguageEntryOf(const tsRecord& r)
{
    tsLanguageEntry e;
    e.m_sSubtag = r.m_asFields[F_SUBTAG];
    e.m_sAdded = r.m_asFields[F_ADDED];
    e.m_sComments = r.m_asFields[F_COMMENTS];
    e.m_sScope = r.m_asFields[F_SCOPE];
    e.m_sMacrolanguage = r.m_asFields[F_MACROLANGUAGE];
    e.m_sPrefix = r.m_asFields[F_PREFIX];
    e.m_sDeprecated = r.m_asFields[F_DEPRECATED];
    e.m_sPreferredValue = r.m_asFields[F_PREFERRED_VALUE];
    e.m_sSuppressScript = r.m_asFields[F_SUPPRESS_SCRIPT];
    return e;
}

// The names of a record: its descriptions, leaving out empty ones and the
// private-use range.
std::vector<std::wstring> tNamesOf(const std::wstring& sDescriptions)
{
    std::vector<std::wstring> a;
    size_t nStart = 0;
    for (;;)
    {
        size_t nBar = sDescriptions.find(L'|', nStart);
        // "Spanish|Castilian" gives two names; the piece after the last bar runs to the end of the
        // text.
        std::wstring s = sDescriptions.substr(nStart, nBar == std::wstring::npos ? std::wstring::npos : nBar - nStart);
        if (!s.empty() && s != L"Private use")
            a.push_back(s);
        if (nBar == std::wstring::npos)
            break;
        nStart = nBar + 1;
    }
    return a;
}

// The language entries by subtag, as they are stored: a variant finds the
// entries of its prefix here instead of walking every name of the registry.
typedef std::unordered_map<std::wstring, std::vector<tsLanguageMap::iterator>> tsEntriesBySubtag;

// Stores one copy of the entry under each name of the record. A record left without names, such as
// a private-use range, is not stored.
void tStoreRecord(const tsRecord& r, tsEntriesBySubtag& bySubtag)
{
    std::vector<std::wstring> asNames = tNamesOf(r.m_asFields[F_DESCRIPTION]);
    if (asNames.empty())
        return;
    switch (r.m_nType)
    {
    case REC_LANGUAGE:
    case REC_EXTLANG:
    {
        tsLanguageEntry e = tLanguageEntryOf(r);
        // Inserting into the map leaves its iterators valid, so they can be kept here while the
        // registry is still being read.
        std::vector<tsLanguageMap::iterator>& aSame = bySubtag[e.m_sSubtag];
        for (const std::wstring& s : asNames)
            aSame.push_back(tcLanguageDatabase::m_paLanguageList->emplace(s, e));
        break;
    }
    case REC_VARIANT:
    {
        tsSubtagEntry e = tSubtagEntryOf(r);
        const std::wstring& sPrefix = r.m_asFields[F_PREFIX];
        // A variant goes into the entries of the language whose subtag equals its prefix. Only
        // languages stored so far are found, so they have to come before their variants in the
        // file. Without a match the variant is not stored.
        auto it = bySubtag.find(sPrefix);
        if (it != bySubtag.end())
            for (tsLanguageMap::iterator lang : it->second)
                for (const std::wstring& s : asNames)
                    lang->second.m_Variants.emplace(s, e);
        break;
    }
    default:
    {
        // The four remaining kinds share one entry type and differ only in the table they go to.
        tsSubtagMap* pMap = r.m_nType == REC_SCRIPT          ? tcLanguageDatabase::m_paScriptList
                            : r.m_nType == REC_REGION        ? tcLanguageDatabase::m_paRegionList
                            : r.m_nType == REC_GRANDFATHERED ? tcLanguageDatabase::m_paGrandFatherList
                                                             : tcLanguageDatabase::m_paRedundantList;
        tsSubtagEntry e = tSubtagEntryOf(r);
        for (const std::wstring& s : asNames)
            pMap->emplace(s, e);
        break;
    }
    }
}

// One line of a record: a field, a continuation, or outside the format.
void tReadRecordLine(tsRecord& r, std::wstring& sLine)
{
    for (const tsLabel* p = tLabelsOf(r.m_nType); p->sLabel; ++p)
    {
        if (sLine.find(p->sLabel) == std::wstring::npos)
            continue;
        tStrReplaceW(sLine, p->sLabel, L"", true);
        std::wstring& sField = r.m_asFields[p->nField];
        // Only descriptions add up: "Spanish" followed by "Castilian" is held as
        // "Spanish|Castilian". Any other field that is repeated keeps its last value.
        if (p->nField == F_DESCRIPTION)
        {
            if (!sField.empty())
                sField += L'|';
            sField += sLine;
            // In language names two slashes are turned into the click letter U+01C1.
            if (r.m_nType == REC_LANGUAGE || r.m_nType == REC_EXTLANG)
                tStrReplaceW(sField, L"//", std::wstring(1, L'\u01C1'), true);
        }
        else
            sField = sLine;
        r.m_pLast = &sField;
        return;
    }
    // A folded line starts with a blank and belongs to the field before it. The blank is kept, so
    // the words on either side stay apart.
    if (sLine[0] == L' ' && r.m_pLast)
        *r.m_pLast += sLine;
}

// Reads every line of an open text file, at most nMax - 1 characters of each,
// handing it to f; with bLastLine a last line without its line end is read
// too, else it is dropped.
template <class F> void tForEachLine(FILE* pFile, int nKind, int nMax, bool bLastLine, F f)
{
    tcTextFileLineReader reader(pFile, nKind, static_cast<teEncoding>(g_nEncoding));
    std::vector<wchar_t> aBuf(nMax);
    for (;;)
    {
        // Emptied before each read, so that a read which stores nothing at the end of the file
        // cannot pass for a repeat of the previous line.
        aBuf[0] = 0;
        reader.ReadLineIntoBuf(aBuf.data(), nMax);
        // The end of the file shows up together with a last line that has no line end, so the text
        // has to be looked at as well: with bLastLine that line is handed over once, and the loop
        // ends after it.
        bool bEnd = std::feof(pFile) != 0;
        if (bEnd && (!bLastLine || !aBuf[0]))
            break;
        std::wstring sLine(aBuf.data());
        f(sLine);
        if (bEnd)
            break;
    }
}

// The preferred entry of a name: the first entry spelled exactly as the name
// that is not deprecated, else the first entry of the name.
template <class M> typename M::const_iterator tFindPreferred(const M& map, const std::wstring& sName)
{
    auto range = map.equal_range(sName);
    if (range.first == range.second)
        return map.end();
    auto it = range.first;
    // Passes over deprecated entries in this spelling. With an old and a current entry under one
    // name the current one is returned; when all are deprecated, the first is.
    while (it != range.second && it->second.IsDeprecated() && it->first == sName)
        ++it;
    if (it != range.second && !it->second.IsDeprecated() && it->first == sName)
        return it;
    return range.first;
}

std::wstring tUpper(const std::wstring& s)
{
    std::wstring r(s);
    for (wchar_t& c : r)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return r;
}

// Works character by character, which is why texts of different length can be told apart at once.
bool tEqualNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}
}

tcLanguageDatabase::tcLanguageDatabase(const std::wstring& sFolder)
{
    tcDebugInfo di("tcLanguageDatabase");
    Init(sFolder);
}

void tcLanguageDatabase::Init(const std::wstring& sFolder)
{
    tcDebugInfo di("Init");
    // Further objects share the tables already loaded. Cleanup sets the pointer to null, so a
    // later Init loads them afresh.
    if (m_paLanguageList)
        return;
    // Made before the file is opened, so that a missing registry leaves empty tables and lookups
    // find nothing instead of following null pointers.
    m_paLanguageList = new tsLanguageMap;
    m_paScriptList = new tsSubtagMap;
    m_paRegionList = new tsSubtagMap;
    m_paGrandFatherList = new tsSubtagMap;
    m_paRedundantList = new tsSubtagMap;

    std::wstring sPath = sFolder;
    tStrPathAppendW(sPath, L"language-subtag-registry.txt");
    vkLog(L"LOAD:%s", sPath.c_str());
    auto tStart = std::chrono::steady_clock::now();
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(g_nEncoding));
    if (pFile)
    {
        tsRecord rec;
        tsEntriesBySubtag bySubtag;
        bool bFirst = true;
        tForEachLine(pFile, nKind, 2048, true, [&](std::wstring& sRaw) {
            if (bFirst)
            {
                bFirst = false;  // the file-date line
                return;
            }
            std::wstring sLine = tUnescapeXMLCharRefs(sRaw);
            if (sLine.empty())
                return;
            // "%%" separates records. The finished one is stored, and the lines after it are
            // ignored until a type line opens the next.
            if (sLine == L"%%")
            {
                if (rec.m_nType != REC_NONE)
                    tStoreRecord(rec, bySubtag);
                rec.m_nType = REC_NONE;
                return;
            }
            // A record of an unknown type never opens, so all its lines up to the next "%%" are
            // skipped here.
            if (rec.m_nType == REC_NONE)
            {
                for (int t = REC_LANGUAGE; t <= REC_REDUNDANT; ++t)
                    if (sLine == g_asTypeLines[t])
                    {
                        rec.Open(t);
                        break;
                    }
                return;
            }
            tReadRecordLine(rec, sLine);
        });
        // A last record with no "%%" after it is still open at this point. It is stored if it is a
        // redundant tag and dropped otherwise.
        if (rec.m_nType == REC_REDUNDANT)
            tStoreRecord(rec, bySubtag);
        tCloseTextFile(pFile);

        // The aliases come after the registry because each copies a finished entry, variants
        // included. They are not read when the registry could not be opened.
        std::wstring sAliases = tPathCombineW(sFolder, L"LanguageAliases.txt");
        FILE* pAliases = tFileExists(sAliases) ? tOpenTextFile(wxString(sAliases), nKind,
                                                               static_cast<teEncoding>(g_nEncoding))
                                               : nullptr;
        if (pAliases)
        {
            tForEachLine(pAliases, nKind, 32768, false, [&](std::wstring& sLine) {
                if (sLine.empty() || sLine[0] == L'#')
                    return;
                // A line counts only with exactly one comma, as in "Name,Alias"; a name that
                // itself contains a comma cannot be given an alias.
                size_t nComma = sLine.find(L',');
                if (nComma == std::wstring::npos || sLine.find(L',', nComma + 1) != std::wstring::npos)
                    return;
                std::wstring sName = sLine.substr(0, nComma), sAlias = sLine.substr(nComma + 1);
                if (sName.empty() || sAlias.empty())
                    return;
                auto it = m_paLanguageList->find(sName);
                if (it == m_paLanguageList->end())
                    return;
                // find() may land on any equal key: the first one is wanted.
                it = m_paLanguageList->lower_bound(sName);
                tsLanguageEntry e = it->second;
                // The alias becomes a name like any other, so a later line of the file may build
                // on it.
                m_paLanguageList->emplace(sAlias, e);
            });
            tCloseTextFile(pAliases);
        }
    }
    int nMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count());
    vkLog(L"LOAD:%s:TOOK:%dms", sPath.c_str(), nMs);
}

// Static, since the tables belong to no single object. Setting each pointer to null makes a second
// call harmless.
void tcLanguageDatabase::Cleanup()
{
    tcDebugInfo di("Cleanup");
    delete m_paLanguageList;
    m_paLanguageList = nullptr;
    delete m_paScriptList;
    m_paScriptList = nullptr;
    delete m_paRegionList;
    m_paRegionList = nullptr;
    delete m_paGrandFatherList;
    m_paGrandFatherList = nullptr;
    delete m_paRedundantList;
    m_paRedundantList = nullptr;
}

// Walks the whole table, because it is ordered by name and not by subtag. When names share a
// subtag the first in the table's order is returned, so "Castilian" comes before "Spanish".
std::wstring tcLanguageDatabase::GetDefaultLanguageNameFromCode(const std::wstring& sCode)
{
    tcDebugInfo di("GetDefaultLanguageNameFromCode");
    if (!m_paLanguageList)
        return std::wstring();
    std::wstring s = sCode;
    for (;;)
    {
        for (const auto& e : *m_paLanguageList)
            if (tEqualNoCase(e.second.m_sSubtag, s))
                return e.first;
        // Drops the last part and tries again: "sr-Latn-RS", then "sr-Latn", then "sr". The result
        // is empty once no dash is left.
        size_t nDash = s.rfind(L'-');
        if (nDash == std::wstring::npos)
            return std::wstring();
        s.erase(nDash);
    }
}

void tcLanguageDatabase::SearchLanguageList(const std::wstring& sText, std::vector<std::wstring>& asNames)
{
    tcDebugInfo di("SearchLanguageList");
    if (sText.empty())
        return;
    const std::wstring sUpper = tUpper(sText);
    // Best matches first: the exact spelling, the same text in other case, names that start with
    // the text, one-word names that contain it, and longer names that contain it. For "fre",
    // "French" goes to group 2 and "Old French" to group 4.
    std::vector<std::wstring> aGroups[5];
    auto tVisit = [&](const std::wstring& sName, bool bDeprecated) {
        if (bDeprecated)
            return;
        std::wstring sNameUpper = tUpper(sName);
        int nGroup = -1;
        if (sName == sText)
            nGroup = 0;
        else if (sNameUpper == sUpper)
            nGroup = 1;
        else if (sNameUpper.compare(0, sUpper.size(), sUpper) == 0)
            nGroup = 2;
        else if (vkStrIStrU(sName.c_str(), sText.c_str()))
            nGroup = sName.find(L' ') == std::wstring::npos ? 3 : 4;
        if (nGroup >= 0)
            aGroups[nGroup].push_back(sName);
    };
    auto itGf = m_paGrandFatherList->begin();
    for (const auto& lang : *m_paLanguageList)
    {
        // Both tables run in name order. Stepping through them together puts a grandfathered name
        // into its group ahead of the language names that sort after it.
        while (itGf != m_paGrandFatherList->end() && teStrcmp(itGf->first.c_str(), lang.first.c_str()) <= 0)
        {
            tVisit(itGf->first, itGf->second.IsDeprecated());
            ++itGf;
        }
        tVisit(lang.first, lang.second.IsDeprecated());
    }
    // The names are appended; whatever the caller already had in asNames stays in front.
    for (const auto& g : aGroups)
        asNames.insert(asNames.end(), g.begin(), g.end());
}

// Builds the tag in the order language, script, region, variant: "Serbian", "Latin" and "Serbia"
// give "sr-Latn-RS". A script, region or variant name that is not found is left out without
// notice. sLanguage is only read, although it is taken by plain reference.
std::wstring tcLanguageDatabase::GetLanguageCode(std::wstring& sLanguage, std::wstring sScript, std::wstring sRegion,
                                                 std::wstring sVariant)
{
    tcDebugInfo di("GetLanguageCode");
    std::wstring sResult;
    if (sLanguage.empty())
        return sResult;
    auto itGf = tFindPreferred(*m_paGrandFatherList, sLanguage);
    if (itGf != m_paGrandFatherList->end())
    {
        sResult = itGf->second.m_sSubtag;
        // A current grandfathered tag is complete in itself, so script, region and variant are not
        // added. A deprecated one stays in sResult as the fallback, returned below when no
        // language has this name.
        if (!itGf->second.IsDeprecated())
            return sResult;
    }
    auto itLang = tFindPreferred(*m_paLanguageList, sLanguage);
    if (itLang == m_paLanguageList->end())
        return sResult;
    const tsLanguageEntry& lang = itLang->second;
    sResult = lang.m_sSubtag;
    if (!sScript.empty())
    {
        auto it = tFindPreferred(*m_paScriptList, sScript);
        // The script a language is normally written in is not spelled out: English with Latin
        // gives "en", not "en-Latn".
        if (it != m_paScriptList->end() && it->second.m_sSubtag != lang.m_sSuppressScript)
            sResult += L"-" + it->second.m_sSubtag;
    }
    if (!sRegion.empty())
    {
        auto it = tFindPreferred(*m_paRegionList, sRegion);
        if (it != m_paRegionList->end())
            sResult += L"-" + it->second.m_sSubtag;
    }
    if (!sVariant.empty())
    {
        // Looked up among this language's own variants, so a variant registered for another prefix
        // is not accepted.
        auto it = tFindPreferred(lang.m_Variants, sVariant);
        if (it != lang.m_Variants.end())
            sResult += L"-" + it->second.m_sSubtag;
    }
    return sResult;
}

int tcLanguageDatabase::CheckIfValidLanguageCode(const std::wstring&)
{
    tcDebugInfo di("CheckIfValidLanguageCode");
    return 0;
}

std::wstring tcLanguageDatabase::MakeValidLanguageCode(const std::wstring& sCode)
{
    tcDebugInfo di("MakeValidLanguageCode");
    return sCode;
}

bool tInitLanguageDatabase(const std::wstring& sFolder)
{
    tcDebugInfo di("tInitLanguageDatabase");
    // A second call makes a further object over the same tables; the earlier
    // one is left alive for whoever still holds it (it has no data).
    g_pLanguageDatabase = new tcLanguageDatabase(sFolder);
    tLanguageRegistryInit(sFolder);
    // True is returned even when the data files are missing; the tables are then empty.
    return true;
}

void tDoneLanguageDatabase()
{
    tcDebugInfo di("tDoneLanguageDatabase");
    tLanguageRegistryDone();
    // The tables do not go with the object, so Cleanup frees them in a call of its own. Pointers
    // obtained from tGetLanguageDatabase are invalid from here on.
    delete g_pLanguageDatabase;
    g_pLanguageDatabase = nullptr;
    tcLanguageDatabase::Cleanup();
}

tcLanguageDatabase* tGetLanguageDatabase()
{
    // Catches a call made before tInitLanguageDatabase or after tDoneLanguageDatabase.
    if (!g_pLanguageDatabase)
        tAssert("vkLanguageDatabase", __LINE__, "g_pLanguageDatabase");
    return g_pLanguageDatabase;
}

void tLanguageRegistryInit(const std::wstring& sFolder)
{
    tcDebugInfo di("tLanguageRegistryInit");
    std::wstring sPath = tPathCombineW(sFolder, L"RightToLeft.txt");
    // The file is optional; without it this call adds no codes.
    if (!tFileExists(sPath))
        return;
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(g_nEncoding));
    if (!pFile)
        return;
    vkLogN(L"RTL:");
    tForEachLine(pFile, nKind, 1025, false, [&](std::wstring& sLine) {
        if (sLine.empty() || sLine[0] == L'#')
            return;
        size_t n = 0;
        // Takes the ASCII letters at the start of the line and ignores the rest, so "he Hebrew"
        // gives "he" and "ar-EG" gives "ar". A line that starts with anything else is skipped.
        while (n < sLine.size() && ((sLine[n] >= L'A' && sLine[n] <= L'Z') || (sLine[n] >= L'a' && sLine[n] <= L'z')))
            ++n;
        if (n == 0)
            return;
        std::wstring sCode = sLine.substr(0, n);
        vkLogN(L" %s", sCode.c_str());
        g_RightToLeftLanguages.insert(sCode);
    });
    vkLog(L"");
    tCloseTextFile(pFile);
}

void tLanguageRegistryDone()
{
    tcDebugInfo di("tLanguageRegistryDone");
    g_RightToLeftLanguages.clear();
}

bool tIsRightToLeftLanguage(const std::wstring& sCode)
{
    tcDebugInfo di("tIsRightToLeftLanguage");
    if (sCode.empty())
        return false;
    // The list holds bare letter codes, so a tag is cut at its first dash before the lookup:
    // "ar-EG" is looked up as "ar". Script and region parts have no influence on the answer.
    return g_RightToLeftLanguages.contains(tStrBeforeFirst(sCode, L'-'));
}
