// Phrase, proximity and attribute search filters: searches built on the text
// search base that answer from the entry lists the caller fills and mark a
// phrase, words near each other, or a text inside one field.
#pragma once

#include "filters/vkFilterSearch.h"

#include <memory>
#include <string>
#include <vector>

// The words of a phrase: the runs of characters between blanks (space, tab),
// in order; none for an empty or blank phrase.
std::vector<std::wstring> tSplitSearchPhrase(const std::wstring& sPhrase);

// tcFilterSearchPhrase looks for the words of a phrase in order with only
// blanks or punctuation between them. It makes one word filter per word under
// one conjunction, its only child; it owns and deletes them.
class tcFilterSearchPhrase : public tcFilterSearchBase
{
public:
    tcFilterSearchPhrase(std::wstring sText, bool bCaseSensitive, bool bWildcards);
    // Deletes the word filters and the conjunction it made.
    ~tcFilterSearchPhrase() override;

    const _tGUID& GetFilterTypeGUID() const override;
    // False without a child or when the node is not in the entry list; with
    // a vector marks the phrase in the entry's rendered text.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    // The caller fills the entry lists; nothing is computed here.
    void CalcAllPasses(std::set<int>& aAllEntries) override;

    // Find all on, no expression, the other options off; the pattern stays.
    void Init();

private:
    // Renders the entry as plain text and marks every match of the pattern.
    void MarkRenderedEntry(tcNode* pNode, std::vector<tsHighlight>& aHighlights);

    std::vector<std::unique_ptr<tcFilter>> m_apOwned;
};

// tcFilterSearchProximity looks for given words within m_nProximity words of
// each other, in the given order or (m_bOrdered false) in any order. The
// words stay the caller's; the conjunction over them is this filter's.
class tcFilterSearchProximity : public tcFilterSearchBase
{
public:
    // pWords holds search filters (normally tcFilterSearch); the pointers are
    // taken, not the vector.
    tcFilterSearchProximity(std::vector<tcFilter*>* pWords, int nProximity, bool bOrdered, bool bWholeWord,
                            bool bCaseSensitive, bool bWildcards);
    ~tcFilterSearchProximity() override;

    const _tGUID& GetFilterTypeGUID() const override;
    // False without a child or when the node is not in the conjunction's
    // entry list; else the base answers from this filter's list.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    void CalcAllPasses(std::set<int>& aAllEntries) override;

    // Builds the shown text, the expression and the conjunction. Unordered
    // searches of more than kMaxUnorderedWords words build no expression
    // (their alternatives grow as n!), as if it had not compiled.
    void Init();

    // Only the members change; the expression is not rebuilt.
    int GetProximity() const { return m_nProximity; }
    void SetProximity(int n) { m_nProximity = n; }
    bool IsOrdered() const { return m_bOrdered; }
    void SetOrdered(bool b) { m_bOrdered = b; }

    static constexpr int kMaxUnorderedWords = 5;

    // How many words may stand between two neighbouring words.
    int m_nProximity;
    // The words must appear in the given order.
    bool m_bOrdered;

private:
    std::unique_ptr<tcFilter> m_pConjunction;
};

// tcFilterSearchAttribute marks a text only inside one element, or one
// attribute of one element, named by m_sField ("Sense", "Sense::Definition").
// Pass answers from the entry list alone.
class tcFilterSearchAttribute : public tcFilterSearchBase
{
public:
    tcFilterSearchAttribute(std::wstring sText, std::wstring sField, bool bWholeWord, bool bCaseSensitive,
                            bool bWildcards);
    ~tcFilterSearchAttribute() override;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    void CalcAllPasses(std::set<int>& aAllEntries) override;
    // The node or an ancestor is of the field's element; with "::" a node
    // without element is not included.
    bool GenerateIncludeNode(tcNode* pNode) override;
    // Without "::" every attribute; else only the field's attribute of the
    // field's element.
    bool GenerateIncludeAttr(tcNode* pNode, tcAttribute* pAttribute) override;

    // Does nothing.
    void Init() {}

    // An element name, or an element name, "::" and an attribute name.
    std::wstring m_sField;

protected:
    // The element and attribute parts of m_sField; bHasAttr when it holds "::".
    void SplitField(std::wstring& sElement, std::wstring& sAttribute, bool& bHasAttr) const;
};

// tcFilterSearchAttributePhrase is the phrase search restricted to a field.
// It owns and deletes the word filters and the conjunction it makes.
class tcFilterSearchAttributePhrase : public tcFilterSearchAttribute
{
public:
    tcFilterSearchAttributePhrase(std::wstring sText, std::wstring sField, bool bWholeWord, bool bCaseSensitive,
                                  bool bWildcards);
    ~tcFilterSearchAttributePhrase() override;

    const _tGUID& GetFilterTypeGUID() const override;
    // False without a child or when the node is not in the conjunction's
    // entry list; else the base: with a vector this filter's list decides,
    // without one the phrase is searched in the whole tree.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // Sets m_bExclude false.
    void Init() { m_bExclude = false; }

private:
    std::vector<std::unique_ptr<tcFilter>> m_apOwned;
};
