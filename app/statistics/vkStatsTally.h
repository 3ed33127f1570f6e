// Counting of distinct texts for the large inventories (a field's values
// over a whole document): texts are counted where they lie, without a copy
// each, and ordered once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class tcTextCountList;

// tcTextTally counts distinct texts in an open-addressing hash table of
// views. A text added by pointer must stay unchanged while the tally lives
// (the document's own attribute texts during a walk); a text made for the
// count is kept by the tally once, when it is new.
class tcTextTally
{
public:
    // tsRow is one distinct text with its count.
    struct tsRow
    {
        const wchar_t* pText;
        size_t nLength;
        uint32_t nCount;
    };

    tcTextTally() = default;
    // Moves keep the kept texts where they are; copies would not.
    tcTextTally(tcTextTally&&) = default;
    tcTextTally& operator=(tcTextTally&&) = default;
    tcTextTally(const tcTextTally&) = delete;
    tcTextTally& operator=(const tcTextTally&) = delete;

    // Each answers where the tally keeps the text (the rows' pText).
    const wchar_t* Add(const wchar_t* pText, size_t nLength);
    const wchar_t* Add(std::wstring&& sText);
    size_t size() const { return m_aRows.size(); }
    bool empty() const { return m_aRows.empty(); }
    // Ascending text order, the order of std::wstring's comparison.
    std::vector<tsRow> ByText() const;
    // Display order: larger count first, then smaller text (tTextCountGreater).
    std::vector<tsRow> ByCount() const;
    // Adds every count to the list.
    void AddTo(tcTextCountList& list) const;

private:
    struct tsEntry
    {
        tsRow row;
        uint64_t uHash;
    };
    // The slot of the text, or the free slot where it belongs.
    size_t Find(const wchar_t* pText, size_t nLength, uint64_t uHash) const;
    void Rehash(size_t nSlots);
    std::vector<tsRow> Sorted(bool bByCount) const;

    // Texts in the order first seen; the table holds, per slot, the upper
    // half of a text's hash and its row number plus one (0: free), so that
    // a probe reads 8 bytes and large tables stay in the cache.
    std::vector<tsEntry> m_aRows;
    std::vector<uint64_t> m_aTable;
    std::deque<std::wstring> m_asOwned;
};

// Sorts rows by text, or in display order with bByCount.
void tStatsSortRows(std::vector<tcTextTally::tsRow>& aRows, bool bByCount);
// Adds the rows' counts to the list, equal texts together. For texts that
// are mostly distinct this is cheaper than any table: one sort, and the
// list is filled from its end.
void tStatsAddRows(std::vector<tcTextTally::tsRow>& aRows, tcTextCountList& list);
// Merges the rows of equal texts, in text order, or in display order with
// bByCount.
void tStatsMergeRows(std::vector<tcTextTally::tsRow>& aRows, bool bByCount);
