// Text search filters: the base that holds a search text, its working
// pattern and options and turns every occurrence into a search mark, and the
// plain word search with its wildcard conversion.
#pragma once

#include "model/vkFilter.h"
#include "foundation/vkRegEx.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class tcAttribute;
class tcNode;
class tcTextSearcher;

// The expression group that stands for the blanks and punctuation between
// two words of a search text.
extern const wchar_t* const kSearchBlankRun;

// tcFilterSearchBase is the base of the filters that look for a text in the
// attribute values and text nodes of an entry. Pass answers from the entry
// list when the filter has one (or has children), else by searching the
// node's tree; every occurrence of the pattern becomes a search mark.
class tcFilterSearchBase : public tcFilter
{
public:
    // Empty texts, the context's own defaults, no expression.
    tcFilterSearchBase();
    // Deletes the compiled expression.
    ~tcFilterSearchBase() override;
    tcFilterSearchBase(const tcFilterSearchBase&) = delete;
    tcFilterSearchBase& operator=(const tcFilterSearchBase&) = delete;

    const _tGUID& GetFilterTypeGUID() const override;
    // The entry list decides when it or the child list is not empty (m_anEntries
    // must be ascending, as the filter contract says); else tSearch over the
    // node's tree, inverted by m_bExclude. Marks only what passes.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;

    // Whether the values and text of this node are scanned for marks.
    virtual bool GenerateIncludeNode(tcNode* pNode);
    // Whether this attribute value of the node is scanned for marks.
    virtual bool GenerateIncludeAttr(tcNode* pNode, tcAttribute* pAttribute);

    // Rebuilds the compiled expression from m_sPattern and the options; a
    // pattern that does not compile switches the expression option off.
    void ApplySearchSettings();
    // Appends the search marks of the node and its whole subtree.
    void GenerateHighlightArray(tcNode* pNode, std::vector<tsHighlight>* pHighlights);
    // Records the occurrences of the pattern in one text (a value of pNode's
    // pAttribute, or pNode's text when pAttribute is null) in marks, keyed by
    // start position. sText is prepared in place first (tilde, diacritics,
    // entities); positions count its characters with markup codes, lengths
    // the matched characters without them.
    void GenerateHighlightArray(std::wstring& sText, std::map<int, tsHighlight>& marks, tcAttribute* pAttribute,
                                tcNode* pNode);

    // The search text the filter was made with.
    std::wstring m_sSearchText;
    // The working pattern: plain text, or an expression when the expression
    // option or m_bWildcards is set.
    std::wstring m_sPattern;
    // The options handed to tSearch; its expression is owned by this filter.
    tsSearchContext m_SearchContext;
    // The pattern came out of a wildcard conversion.
    bool m_bWildcards = false;
    // The search passes the nodes without a hit instead.
    bool m_bExclude = false;

protected:
    // True when the node's ID is in m_anEntries.
    bool InEntryList(const tcNode* pNode) const;
    // Deletes the compiled expression and leaves none.
    void DeleteRegEx();
    // Turns the expression option on and compiles m_sPattern.
    void CompilePattern();

private:
    // The searcher prepared for the current pattern and options, made again
    // when they change, so that a section's walk prepares the pattern once.
    tcTextSearcher& Searcher();

    std::unique_ptr<tcTextSearcher> m_pSearcher;
    std::wstring m_sSearcherPattern;
    bool m_bSearcherCase = false;
    bool m_bSearcherRegEx = false;
    const tcRegEx* m_pSearcherRegEx = nullptr;
    std::vector<tsSearchResult> m_aHits;
};

// tcFilterSearch looks for one word or text ("Search: " and the text).
class tcFilterSearch : public tcFilterSearchBase
{
public:
    // Empty text; then Init.
    tcFilterSearch();
    // The pattern is the text without diacritics; with bWildcards a "*"
    // stands for a run of non-blanks, or, when there is none, a "." for one
    // letter, and the pattern is compiled as an expression.
    tcFilterSearch(std::wstring sText, bool bWholeWord, bool bCaseSensitive, bool bWildcards);
    ~tcFilterSearch() override;

    const _tGUID& GetFilterTypeGUID() const override;
    std::wstring GetFilterString() override;

    // Resets the options (find all on, the rest off, no expression, no
    // wildcards) and derives the pattern from m_sSearchText.
    void Init();
};

// Converts a text into an expression: the regular-expression metacharacters
// of the text are escaped, except those that a conversion replaces: with
// bBlanks each " " becomes a run of punctuation or horizontal space; with
// bWildcards each "*" becomes a run of non-blanks (shortest-match with
// bLazyStar), or, only when the text holds no "*", each "." one character
// that is neither space nor punctuation. bConverted tells whether a wildcard
// was replaced.
std::wstring tSearchTextToExpression(const std::wstring& sText, bool bBlanks, bool bWildcards, bool bLazyStar,
                                     bool& bConverted);
// The text with every regular-expression metacharacter escaped.
std::wstring tEscapeRegExText(const std::wstring& sText);
// The search mark: text "3C331C" on "73D69B" with a dotted bottom border.
void tSetSearchMarkStyle(tcStyle& style);
