// The two termbase layouts of the formatted exporter: terms side by side in
// table columns, and entries whose synonyms are written as one-line
// cross-references to the main term.
#pragma once

#include "export/vkExportFormatted.h"
#include "model/vkStyle.h"

#include <string>
#include <vector>

// tcTermExport writes every entry as table rows with one column per term
// attribute: a row of terms, a row of the details of each term, and a row
// of the entry's own attributes across all columns. Each cell is the whole
// entry written under exclusion lists that leave only that cell's part.
class tcTermExport : public tcExportFormatted
{
public:
    tcTermExport();
    ~tcTermExport() override;

    // The base binding, then the document's term attributes (the term role's
    // attributes in the role's order).
    void InitFormattedExporter(tcDocument* pDoc) override;
    // Opens the section's table (one column per term attribute); nested
    // calls are counted.
    void WriteEntriesPre() override;
    void WriteEntriesPost() override;
    // The entry's rows; an entry written on its own opens and closes a table
    // of its own. Without term attributes the entry is written as usual.
    void WriteArticle(tcEntry* pEntry) override;
    using tcExportFormatted::WriteArticle;

    // The term attributes, one output column each (not owned).
    std::vector<tcAttribute*> m_apTermAttrs;
    // Open WriteEntriesPre calls; 0 outside a table.
    int m_nTableDepth = 0;
    // The style handed to the generator's TableB and TableE: a solid black
    // border of width 1 with padding 2.
    tcStyle m_TableStyle;

private:
    // One cell of the given span holding the article as the lists allow.
    void WriteCell(tcEntry* pEntry, unsigned uColSpan);
};

// tcTermbaseExport writes entries as usual; in an entry list sorted by term
// values, a term that is not the first of its kind in its entry (a synonym)
// is written as one line: the synonym, the arrow text and the main term.
class tcTermbaseExport : public tcExportFormatted
{
public:
    tcTermbaseExport();
    ~tcTermbaseExport() override;

    void SetSynonymsAsXRefs(bool bOn) { m_bSynonymsAsXRefs = bOn; }
    void SetReferenceArrowString(const std::wstring& sArrow) { m_sReferenceArrow = sArrow; }
    bool GetSynonymsAsXRefs() const { return m_bSynonymsAsXRefs; }
    const std::wstring& GetReferenceArrowString() const { return m_sReferenceArrow; }

    // The whole entry for its main term (and for every term with synonyms
    // off); a cross-reference line for a synonym.
    void WriteEntrySorted(tcEntry* pEntry, tcSortedEntry* pRecord) override;

    bool m_bSynonymsAsXRefs = true;
    // Written between the synonym and the main term.
    std::wstring m_sReferenceArrow = L" \u2192 ";

private:
    void WriteSynonymLine(tcEntry* pEntry, tcSortedEntry* pRecord, tcNode* pMain);
};
