// Word counts of a document's stored data: words in text nodes and in the
// displayed attribute values, by element type and by attribute. Main
// thread; the document must not change during a count.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class tcAttribute;
class tcElement;
class tcNode;

// tsWordCounts is the word count of one scope (a document or a section).
struct tsWordCounts
{
    tsWordCounts() = default;

    // Words in the displayed values of each attribute definition; every
    // attribute of a counted element type has an entry, 0 when it held none.
    std::map<tcAttribute*, uint64_t> AttributeWords;
    // Words in text nodes, by the element type of the text node's parent.
    std::map<tcElement*, uint64_t> TextWordsByElement;
    // Words in all counted text nodes.
    uint64_t nTextWords = 0;
    // Words in all counted text nodes and attribute values.
    uint64_t nWords = 0;
};

// Adds the words of the node and of every descendant. Integer attributes,
// CDATA and error nodes add nothing; multi-values count as one text joined
// by ",".
void tCountWordsInNode(tsWordCounts* pCounts, tcNode* pNode);
// As tCountWordsInNode, but the subtrees of those children of pNode that
// are in apSkip add nothing.
void tCountWordsInNodeExcept(tsWordCounts* pCounts, tcNode* pNode, const std::vector<tcNode*>& apSkip);
// Adds the counts of one scope to those of another.
void tAddWordCounts(tsWordCounts& to, const tsWordCounts& from);
