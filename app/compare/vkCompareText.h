// Helpers of comparing and merging: the character difference of two texts,
// replace-all on UTF-8 text, the key by which entries are matched, and the
// keeping of cross-references into senses while an entry's children are
// rebuilt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcReferences;
class tcSpecialType;
struct tsCompareState;

// A run of characters present only in the text it belongs to (length > 0),
// or a point where the other text has characters this one lacks (length 0).
struct tsCharMark
{
    int32_t nPos = 0;
    int32_t nLength = 0;
};
using tcCharMarks = std::vector<tsCharMark>;

// Greedy one-sided difference: only characters of the first text are ever
// marked. Appends to both lists, never clears them; either text may be null.
void tFindCharDifferences(const wchar_t* sFirst, const wchar_t* sSecond, tcCharMarks& aFirst, tcCharMarks& aSecond);

// Replaces every occurrence of sSearch until none is left. sSearch is never
// empty and sReplace never contains it.
void tReplaceAllFromStart(std::string& sText, const char* sSearch, const char* sReplace);

// Applies the marks to a copy of the text, last mark first, as the three
// text markers; positions are clamped into the text.
std::wstring tInsertCharMarkers(const std::wstring& sText, const tcCharMarks& aMarks);

// The term key of a termbase entry: the attribute's value ("-" when empty),
// the other term values of the special type in brackets after it, or, with
// no attribute, those values joined by " ; ".
std::wstring GetTermCompareString(tcNode* pEntry, tcAttribute* pAttribute, tcSpecialType* pType);
// The same key when every value it takes is plain text, which is only read,
// so that several threads may build keys at once; false (sOut unfinished)
// when a value of another kind (a list, a user, a script) would be needed.
bool tGetPlainTermCompareString(tcNode* pEntry, tcAttribute* pAttribute, tcSpecialType* pType, std::wstring& sOut);

// Negative, zero or positive: node IDs, headwords by the section's sort, or
// term keys by the section's sort.
int CompareEntryKeys(tsCompareState& state, tcLanguage* pSection, tcNode* pLeft, tcNode* pRight);

// One cross-reference into a sense, kept while the sense's entry is rebuilt.
struct tsSenseRef
{
    tcReferences* pReferences = nullptr;
    uint32_t nRefType = 0;
    // Outermost enclosing sense first, the referenced sense last.
    std::vector<uint32_t> anNodeIDs;
    std::vector<int32_t> anSenseNumbers;
};

// The node's auto-number value; -1 when its element type has no such attribute.
int tGetSenseNumber(tcNode* pNode);
void CollectSensePath(tcNode* pSense, tsSenseRef& ref);
// Deletes every child of pNode, recording and removing the references to
// pEntry's senses inside them.
void RemoveChildrenSaveSenseRefs(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, std::vector<tsSenseRef>& aRefs);
// Points each recorded reference at the sense now at the same position, or
// the deepest enclosing sense that still exists.
void TryRecreateSenseRefs(tcEntry* pEntry, std::vector<tsSenseRef>& aRefs);
