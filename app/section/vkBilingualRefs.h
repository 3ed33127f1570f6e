// What the bilingual-references view of a two-section document finds: the
// entries of the other section whose lemma sign equals a translation
// equivalent (TE) of the selected entry, exactly or loosely, and the
// entries of the other section whose own TEs equal the selected entry's
// lemma sign. No window is touched; the tree must not change meanwhile.
#pragma once

#include <string>
#include <vector>

class tcDocument;
class wxString;
class tcEntry;
class tcLanguage;

// The listed rows of one rebuild: exact matches in the order found, then
// the loose ones; every entry appears once in the two together.
struct tsBilingualRefs
{
    std::vector<tcEntry*> apExact;
    std::vector<tcEntry*> apInexact;
};

// The text of the separator row between exact and loose matches.
inline constexpr wchar_t g_sBilingualRefsSeparator[] = L"-----------------";

// The other section of a two-section document: section 1 for section 0,
// else section 0. Null unless the document has exactly two sections and the
// section is one of them.
tcLanguage* tBilingualOtherSection(tcDocument* pDoc, tcLanguage* pSection);

// The selected entry's TE texts, field by field in the section's TE list
// and node by node in document order: an attribute's value, or for a field
// of element text the element's children as XML. Unusable fields (unknown
// element type, no such text attribute, no text content) give nothing.
std::vector<std::wstring> tBilingualTETexts(tcDocument* pDoc, tcLanguage* pSection, tcEntry* pEntry);

// The other section's entries that match a non-empty TE text of the entry.
// Without a sort method in the other section nothing matches.
void tCollectBilingualRefs(tcDocument* pDoc, tcLanguage* pSection, tcEntry* pEntry, tcLanguage* pOther,
                           tsBilingualRefs& out);

// Whether one of the texts equals the lemma sign under the section's
// comparison (the first equal text decides). A section without a working
// comparer compares the texts with markup removed, character by character.
// Empty texts never match.
bool tIsTEMatch(tcLanguage* pSection, const wchar_t* sLemma, const std::vector<wxString>& asTexts);

// Appends, in section order, every entry of the other section one of whose
// own TEs (FindAllTEs over the other section's fields) matches the lemma
// sign under this section's comparison.
void tFindTEMatches(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sLemma, tcLanguage* pOther,
                    std::vector<tcEntry*>& apOut);
