// The two navigation aids of the entry-list pane, without any window: the
// quick-search positioning of a typed text in the rows, and the recent
// entries as an ordered table of entry IDs.
#pragma once

#include <vector>

class tcEntry;
class tcLanguage;
class tcSortedEntry;

// The row a typed text selects: the first row whose shown text equals it
// under the section's headword comparison (inline markup ignored), else
// the row it would be inserted before, clamped to the last row; -1 for an
// empty list or a missing section.
int tQuickSearchRow(tcLanguage* pSection, const std::vector<tcSortedEntry*>& apRows, const wchar_t* sText);

// tcRecentEntries is the recent-entries table, newest first. It keeps IDs,
// not pointers, so a row of an entry deleted meanwhile resolves to nothing.
class tcRecentEntries
{
public:
    // The most rows kept.
    static constexpr size_t s_nMaxRows = 96;

    // Puts the entry at the top (removing an older row of it) and drops the
    // oldest row beyond the limit. Nothing for ID 0 or while a click in the
    // list is being applied.
    void Add(unsigned nEntryID);
    // Removes the entry's row; its old position, or -1.
    int Remove(unsigned nEntryID);
    void Clear() { m_anIDs.clear(); }

    // The row of the entry, or -1.
    int Find(unsigned nEntryID) const;
    // The entry of a row, looked up in the section; null for a row out of
    // range or an entry that is gone.
    tcEntry* Resolve(tcLanguage* pSection, long nRow) const;

    size_t GetCount() const { return m_anIDs.size(); }
    unsigned GetID(size_t nRow) const { return m_anIDs[nRow]; }
    const std::vector<unsigned>& GetIDs() const { return m_anIDs; }

    // Set while a click in the list is applied, so that the selection it
    // causes does not reorder the list.
    bool m_bInSelect = false;

private:
    std::vector<unsigned> m_anIDs;
};
