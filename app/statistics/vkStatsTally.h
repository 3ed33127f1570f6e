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

    void Add(const wchar_t* pText, size_t nLength);
    void Add(std::wstring&& sText);
    size_t size() const { return m_nUsed; }
    bool empty() const { return m_nUsed == 0; }
    // Ascending text order, the order of std::wstring's comparison.
    std::vector<tsRow> ByText() const;
    // Display order: larger count first, then smaller text (tTextCountGreater).
    std::vector<tsRow> ByCount() const;
    // Adds every count to the list.
    void AddTo(tcTextCountList& list) const;

private:
    struct tsSlot
    {
        const wchar_t* pText = nullptr;
        size_t nLength = 0;
        uint64_t uHash = 0;
        uint32_t nCount = 0;
    };
    tsSlot* Find(const wchar_t* pText, size_t nLength, uint64_t uHash);
    void Grow();
    std::vector<tsRow> Sorted(bool bByCount) const;

    std::vector<tsSlot> m_aSlots;
    size_t m_nUsed = 0;
    std::deque<std::wstring> m_asOwned;
};

// Sorts rows by text, or in display order with bByCount.
void tStatsSortRows(std::vector<tcTextTally::tsRow>& aRows, bool bByCount);
