// The rows of a section window's entry list, without any window: building
// them from a section or a document (filter, sort-by attribute), the two
// orderings of the sort-by mode, the look-ups between rows and entries, the
// in-place upkeep of the rows after edits, and the text each row shows.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcFilter;
class tcIO;
class tcLanguage;
class tcNode;
class tcSortedEntry;
class wxString;

// What a list is built from.
struct tsEntryRowsInput
{
    tcDocument* pDoc = nullptr;
    // The section node of the window: a language section, or (documents
    // opened as XML, TMX or XLIFF) any node; may be null.
    tcNode* pSection = nullptr;
    // The section's current filter; null lists everything.
    tcFilter* pFilter = nullptr;
    // The sort-by attribute; null keeps the section's own order.
    tcAttribute* pSortBy = nullptr;
    // Ask the filter for highlights and count them.
    bool bCountMatches = false;
    // TMX: the language whose segment each unit is shown by.
    std::wstring sIndexByLanguage;
    // Called every 1000 entries with the entries walked and the total.
    std::function<void(int nDone, int nTotal)> fnProgress;
};

// tcEntryRows is a built list: the rows it owns, in display order, and the
// counts of the build.
class tcEntryRows
{
public:
    tcEntryRows() = default;
    ~tcEntryRows();
    tcEntryRows(tcEntryRows&& other) noexcept;
    tcEntryRows& operator=(tcEntryRows&& other) noexcept;
    tcEntryRows(const tcEntryRows&) = delete;
    tcEntryRows& operator=(const tcEntryRows&) = delete;

    // Deletes the rows in apTarget and hands these over; this list is
    // empty afterwards.
    void MoveInto(std::vector<tcSortedEntry*>& apTarget);

    std::vector<tcSortedEntry*> m_apRows;
    // Entries (element nodes in XML mode) that passed the filter.
    int m_nListEntries = 0;
    // Highlights the filter returned, summed (only with bCountMatches).
    int m_nFilterMatches = 0;
    // XLIFF without a "file" element type: rows are source rows only.
    bool m_bNoFileNode = false;
    // Milliseconds spent making the rows and sorting them.
    int m_nBuildMs = 0;
    int m_nSortMs = 0;
};

// Builds the rows for the document's type: "XML", "TMX", "XLIFF", else the
// ordinary form (one row per entry, or per node holding the sort-by
// attribute, sorted by it).
tcEntryRows tBuildEntryRows(const tsEntryRowsInput& in);

// Sorts rows by their sort texts under the sort-by attribute: as integers
// for a plain integer attribute, else by the section's collation. Without
// a sort method (or attribute) the rows keep their order.
void tSortEntryRows(tcLanguage* pSection, tcAttribute* pSortBy, std::vector<tcSortedEntry*>& apRows);
// Whether the attribute orders rows as integers.
bool tEntryRowsSortAsIntegers(const tcAttribute* pSortBy);

// Deletes every row and empties the vector.
void tDeleteEntryRows(std::vector<tcSortedEntry*>& apRows);

// Look-ups ------------------------------------------------------------------

// The rows of the entry, ascending.
void tEntryRowIndexes(const std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, std::vector<int>& aOut);
// The entry's row when it has at most one (no sort-by attribute): searched
// outwards from nHint, so a near hint finds it without a walk of every row;
// -1 without one.
int tEntryRowNear(const std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, long nHint);
// The selected row when it shows the entry, else the entry's first row;
// -1 without one.
int tEntryRowFor(const std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, long nSelectedRow);
// The row's own node (special forms) or its entry; null out of range.
tcNode* tEntryRowNode(const std::vector<tcSortedEntry*>& apRows, long nRow);
// The row's entry; null out of range.
tcEntry* tEntryRowEntry(const std::vector<tcSortedEntry*>& apRows, long nRow);
// The first row whose entry has the ID; -1 without one.
int tEntryRowByID(const std::vector<tcSortedEntry*>& apRows, unsigned nEntryID);

// Upkeep -------------------------------------------------------------------

// Inserts the entry's rows at their sorted places (one per node holding
// the sort-by attribute, or one), without sort texts. Answers the row of
// the first one; nFirstChanged gets the lowest row that moved.
int tAddEntryRows(tcLanguage* pSection, std::vector<tcSortedEntry*>& apRows, tcEntry* pEntry, tcAttribute* pSortBy,
                  int& nFirstChanged);
// Deletes the entry's rows, appending their old numbers to aRemoved, and
// answers where the selection goes: the old selection lowered by the rows
// removed above it, the last row when it fell off the end, -1 when the list
// is empty or nothing was selected. With nOneRowHint >= 0 the entry has at
// most one row, looked for near that row (tEntryRowNear).
int tRemoveEntryRows(std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, long nSelectedRow,
                     std::vector<int>& aRemoved, long nOneRowHint = -1);
// Takes one row out and inserts it again at its sorted place; its new row.
int tReinsertEntryRow(tcLanguage* pSection, std::vector<tcSortedEntry*>& apRows, int nRow, tcAttribute* pAttr);
// Takes the rows of the entries out and inserts them again, each by its own
// sort attribute; the lowest row that moved, or -1.
int tReinsertEntriesRows(tcLanguage* pSection, std::vector<tcSortedEntry*>& apRows,
                         const std::vector<tcEntry*>& apEntries);

// Row texts -----------------------------------------------------------------

// What decorates a row beyond its record.
struct tsEntryRowState
{
    tcDocument* pDoc = nullptr;
    // A termbase: the term column and the " => " pointer are shown.
    bool bTermbase = false;
    // The section is written right to left.
    bool bRightToLeft = false;
    // The program-wide index-by attribute, or null.
    tcAttribute* pIndexBy = nullptr;
    // The current IO: entries it does not have at hand are marked.
    tcIO* pIO = nullptr;
    // Tagged entry IDs, sorted; may be null.
    const std::vector<unsigned>* pTagged = nullptr;
    // Entries checked out to the current user; may be null.
    const std::set<unsigned>* pCheckedOut = nullptr;
    // Whether a snapshot of the entry ID is held; empty: no store.
    std::function<bool(unsigned)> fnHasSnapshot;
    // The title preset's suffix, set when the document's title is the
    // preset title: form 0 adds two blanks and the first non-empty result
    // of the two queries to a headword ending in ":", form 1 adds "     (",
    // both results run together and ")"; -1: no preset.
    int nPresetForm = -1;
    std::wstring asPresetQueries[2];
};

// The longest text a row shows.
constexpr size_t g_nEntryRowTextMax = 1500;

// The text of one cell: column 1 is a termbase's term column, any other
// column the row's value with its homonym number and markers; "(?)" for a
// row out of range.
wxString tEntryRowText(const std::vector<tcSortedEntry*>& apRows, long nRow, long nColumn,
                       const tsEntryRowState& state);
// Whether the row is drawn in the changed-entry colour.
bool tEntryRowIsChanged(const std::vector<tcSortedEntry*>& apRows, long nRow);
