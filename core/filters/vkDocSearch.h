// The dictionary and termbase searches of the multi-document search:
// headwords compared loosely, term values compared whole or by words and
// phrases, with the section's search index narrowing the candidates, and
// scored, ordered results.
#pragma once

#include "filters/vkSearchOptions.h"

#include <utility>
#include <vector>

class tcAttribute;
class tcElement;
class tcNode;
class tcDocument;
class tcEntry;
class tcFilter;
class tcLanguage;
class tcSearchIndex;

// One section of the current document (a termbase when bTermbase is set);
// XLIFF and TMX documents go to their own searches. uCount and pIndex are
// not read.
void DoSearchHelper(tcDocument* pDoc, bool bTermbase, tcAttribute* pAttribute, tcLanguage* pSection,
                    const wchar_t* sText, tsResultsTest& results, unsigned int& uCount,
                    const CSearchOptions& options, tcSearchIndex* pIndex);

// Appends the entries of the section whose lemma sign equals the text
// loosely, in section order.
void FindEntriesInexactLinearHelper(tcLanguage* pSection, const wchar_t* sText, std::vector<tcEntry*>& aEntries,
                                    tcFilter* pFilter, bool bIncludeIncomplete);

// Headword results (score 0), then with bSubentries the subentries whose
// headword equals the text (score 100).
void DoSearchVantor(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sText, std::vector<tsMatchInfo>& aMatches,
                    tcFilter* pFilter, bool bIncludeIncomplete, bool bSubentries);

// Every section of a termbase, each with its own index from the manager.
// pIndex is not read.
void DoSearchwqTerm(tcDocument* pDoc, tcAttribute* pAttribute, const wchar_t* sText, tsResultsTest& results,
                    tcFilter* pFilter, const CSearchOptions& options, const tcSearchContextTest& context,
                    tcSearchIndex* pIndex);

// One section of a termbase; pIndex may be null.
void tSearchTermSection(tcDocument* pDoc, tcLanguage* pSection, tcAttribute* pAttribute, const wchar_t* sText,
                        tcFilter* pFilter, const CSearchOptions& options, tsResultsTest& results,
                        const tcSearchContextTest& context, tcSearchIndex* pIndex);

// The state of one single-word partial search of a section: the attributes
// to search by element type (a table of the search, not marks on the
// schema) and where results go.
struct tsTermNodeSearch
{
    tcDocument* pDoc = nullptr;
    tsResultsTest* pResults = nullptr;
    const tcSearchContextTest* pContext = nullptr;
    // Element type -> its attributes to search, in order.
    std::vector<std::pair<const tcElement*, std::vector<tcAttribute*>>> aMarks;

    const std::vector<tcAttribute*>* Find(const tcElement* pElement) const;
};

// The node and its subtree in single-word partial mode; true when a value
// matched.
bool tSearchTermNode(tsTermNodeSearch& search, tcNode* pNode, tcEntry* pEntry);

// The text a search reads of a term attribute: the stored text of a text
// attribute, the display text (separator ",") of other kinds.
std::wstring tTermValue(tcNode* pNode, tcAttribute* pAttribute);
