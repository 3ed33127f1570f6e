// How a section window shows its preview page and which highlight records
// it hands to the exporter for one entry. They work over a record of the
// section's state, which the section window fills.
#pragma once

#include <string>
#include <vector>

class CHtmlProvider;
class tcAttribute;
class tcDocument;
class tcElement;
class tcFilter;
class tcLanguage;
class tcNode;
struct tsHighlight;

// What the highlights read of a section window and of the program's
// switches.
struct tsPreviewSection
{
    tcDocument* pDoc = nullptr;
    tcLanguage* pLanguage = nullptr;
    tcNode* pSelectedEntry = nullptr;
    tcNode* pSelectedNode = nullptr;
    // The window shows a real language section.
    bool bIsLanguageSection = true;
    CHtmlProvider* pProvider = nullptr;
    // /Preview EditPreview.
    bool bEditPreview = false;
    // CSection::ShouldHighlightSelectedNode.
    bool bShouldHighlightSelectedNode = true;
    // 0 plain HTML window, 2 web engine.
    int nHTMLEngine = 2;
    bool bHighlightUndefinedEx = false;
    bool bHighlightUndefinedTEs = false;
    bool bHighlightDuplicates = false;
    bool bPreviewAllStyleSets = false;
};

// Hands the UTF-8 page to the section's view; nothing without one.
void tDisplayHTML(const tsPreviewSection& section, const std::string& sPage);
// Appends the entry's highlight records in the order the preview draws
// them: selected node, filter hits, adjacent text nodes, undefined words in
// examples and translation equivalents, repeated values.
void tAddHighlights(const tsPreviewSection& section, tcNode* pEntry, std::vector<tsHighlight>& aHighlights);
// Marks each word of the attribute's value (in nodes of the element type)
// that is no headword of pLookIn, neither as it stands nor lower-cased.
void CheckUndefined(const std::vector<tcNode*>& aNodes, tcElement* pElement, tcAttribute* pAttr, tcLanguage* pLookIn,
                    std::vector<tsHighlight>& aHighlights, const wchar_t* sColourF, const wchar_t* sColourB);
// True when all style sets are previewed and the document has more than one.
bool tIsPreviewingAllStyleSets(const tsPreviewSection& section);
// The first text node of a run of two or more adjacent text nodes; the
// preview marks these in the selected entry, and a filter can find them.
bool tIsFirstOfAdjacentTextNodes(const tcNode* pNode);

