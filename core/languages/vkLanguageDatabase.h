// The language-tag registry: the subtags and tags of the language subtag
// registry reachable by their English descriptions, the tags built from
// chosen names, the search of names by typed text and the set of languages
// written right to left.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

// tcNoCaseLess orders texts character by character ignoring case, as the
// toolkit's case-insensitive comparison does.
struct tcNoCaseLess
{
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// tsSubtagEntry is the record of a script, region, variant, grandfathered or
// redundant registry record; m_sSubtag holds the Tag of the last two.
struct tsSubtagEntry
{
    std::wstring m_sSubtag;
    std::wstring m_sAdded;
    std::wstring m_sComments;
    std::wstring m_sDeprecated;
    std::wstring m_sPreferredValue;

    bool IsDeprecated() const { return !m_sDeprecated.empty(); }
};

typedef std::multimap<std::wstring, tsSubtagEntry> tsSubtagMap;

// tsLanguageEntry is the record of a language or extended-language record.
struct tsLanguageEntry
{
    std::wstring m_sSubtag;
    std::wstring m_sAdded;
    std::wstring m_sComments;
    std::wstring m_sScope;
    std::wstring m_sMacrolanguage;
    std::wstring m_sPrefix;
    std::wstring m_sDeprecated;
    std::wstring m_sPreferredValue;
    std::wstring m_sSuppressScript;
    // The variants whose prefix is this entry's subtag, by name.
    tsSubtagMap m_Variants;

    bool IsDeprecated() const { return !m_sDeprecated.empty(); }
};

typedef std::multimap<std::wstring, tsLanguageEntry, tcNoCaseLess> tsLanguageMap;

// tcLanguageDatabase has no data of its own: creating one fills the static
// tables, which live until Cleanup.
class tcLanguageDatabase
{
public:
    // Loads the registry and the aliases from the folder (Init).
    explicit tcLanguageDatabase(const std::wstring& sFolder);
    virtual ~tcLanguageDatabase() {}

    // Loads "language-subtag-registry.txt" and "LanguageAliases.txt" from the
    // folder; does nothing while the tables exist.
    static void Init(const std::wstring& sFolder);
    // Frees the tables; Init may run again afterwards.
    static void Cleanup();

    // A name for the tag (the alphabetically first name of its subtag, the
    // last parts dropped until one is found), or empty.
    std::wstring GetDefaultLanguageNameFromCode(const std::wstring& sCode);
    // Appends the names of languages and grandfathered tags that match the
    // text, best matches first; the list's earlier content is kept.
    static void SearchLanguageList(const std::wstring& sText, std::vector<std::wstring>& asNames);
    // The tag for the chosen names, or empty for an unknown or empty language.
    std::wstring GetLanguageCode(std::wstring& sLanguage, std::wstring sScript, std::wstring sRegion,
                                 std::wstring sVariant);
    // Declared for callers to come; they have no behaviour.
    int CheckIfValidLanguageCode(const std::wstring& sCode);
    std::wstring MakeValidLanguageCode(const std::wstring& sCode);

    // Names to records; null until Init.
    static tsLanguageMap* m_paLanguageList;
    static tsSubtagMap* m_paScriptList;
    static tsSubtagMap* m_paRegionList;
    static tsSubtagMap* m_paGrandFatherList;
    static tsSubtagMap* m_paRedundantList;
};

// tcLanguageCodeSet is a set of language subtags built on first use, so that
// the process-wide set needs no dynamic construction.
class tcLanguageCodeSet
{
public:
    constexpr tcLanguageCodeSet() = default;
    ~tcLanguageCodeSet() { delete m_pSet; }
    tcLanguageCodeSet(const tcLanguageCodeSet&) = delete;
    tcLanguageCodeSet& operator=(const tcLanguageCodeSet&) = delete;

    void insert(const std::wstring& sCode);
    bool contains(const std::wstring& sCode) const { return m_pSet && m_pSet->count(sCode) != 0; }
    size_t size() const { return m_pSet ? m_pSet->size() : 0; }
    void clear()
    {
        if (m_pSet)
            m_pSet->clear();
    }

private:
    std::set<std::wstring>* m_pSet = nullptr;
};

// Subtags of the languages written right to left (compared exactly).
extern tcLanguageCodeSet g_RightToLeftLanguages;
extern tcLanguageDatabase* g_pLanguageDatabase;

// Creates g_pLanguageDatabase from the folder and loads the right-to-left
// set from it; true.
bool tInitLanguageDatabase(const std::wstring& sFolder);
// Empties the right-to-left set, deletes the database and frees the tables.
void tDoneLanguageDatabase();
// The database; a fatal assertion before tInitLanguageDatabase.
tcLanguageDatabase* tGetLanguageDatabase();
// Adds the codes of "RightToLeft.txt" in the folder to the set.
void tLanguageRegistryInit(const std::wstring& sFolder);
void tLanguageRegistryDone();
// True when the primary subtag of the code is written right to left.
bool tIsRightToLeftLanguage(const std::wstring& sCode);

// The text with numeric character references and the references lt, gt,
// amp, apos and quot replaced; anything else is kept as it is.
std::wstring tUnescapeXMLCharRefs(const std::wstring& sText);
