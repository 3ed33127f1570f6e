// The search keys of the online dictionary: one text of one entry becomes
// scored keys (whole forms, bracket-free forms, splitting-pattern pieces,
// words), and the normalised form of the full-text tables.
#pragma once

#include "exporters/OnlinePublishingOptions.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcNode;
class tcRegEx;

// tsOnlineIndexKey is one search key with the entry it leads to.
struct tsOnlineIndexKey
{
    std::wstring sKey;
    // Node ID of the entry.
    uint32_t nEntryID = 0;
    // Relevance, 0 to 100.
    uint32_t nScore = 0;
    uint32_t nTitleID = 0;
    // Node ID of the node inside the entry that gave the key; 0 for the
    // entry itself and for single-word keys.
    uint32_t nSubNodeID = 0;

    bool operator<(const tsOnlineIndexKey& o) const;
};

using tcOnlineIndexKeySet = std::set<tsOnlineIndexKey>;

// The splitting patterns of a run, compiled once.
struct tsOnlineIndexPatterns
{
    tsOnlineIndexPatterns();
    ~tsOnlineIndexPatterns();
    // One per non-empty pattern of m_aHeadwordRegexSplitters, in list order;
    // a pattern that does not compile is logged once and left out.
    std::vector<std::unique_ptr<tcRegEx>> aSplitters;
};
std::shared_ptr<const tsOnlineIndexPatterns> tCompileOnlineIndexPatterns(const tsOnlinePublishingOptions& options);

// Adds the keys of one text to the set. The text is the call's working copy
// and is left changed. Without pPatterns the splitting patterns are
// compiled for this call.
void tGenerateOnlineIndexKeys(tcDocument* pDoc, tcNode* pEntry, uint32_t nTitleID, tcNode* pNode, tcAttribute* pAttr,
                              std::wstring& sText, tcOnlineIndexKeySet& aKeys,
                              const tsOnlinePublishingOptions& options, const std::set<std::wstring>& aStopWords,
                              bool bHeadword, const tsOnlineIndexPatterns* pPatterns = nullptr);

// The stop-word set of a comma-separated list (double quotes group, empty
// items dropped).
std::set<std::wstring> tGetOnlineStopWords(const std::wstring& sList);

// The form of the full-text tables: lower case, punctuation and digits as
// blanks, words of one to three characters padded with "_" to four, single
// blanks, one blank at each end.
std::wstring tNormaliseOnlineFullText(const std::wstring& sText);
