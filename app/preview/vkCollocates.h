// Collocate tables: which words stand next to the searched word in the
// result lines of a concordance search, for each of the three positions
// before and after the match, ranked by frequency. A plain record with
// free functions that fill and read it; it belongs to its caller's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

// One result line of a concordance search, as the collocates read it.
struct tsConcordanceLine
{
    std::wstring sBefore;
    std::wstring sAfter;
};

// What the collocates need of a concordance search: its result lines and
// the mutex under which its worker thread appends them.
class tcConcordanceResults
{
public:
    virtual ~tcConcordanceResults() = default;
    virtual std::mutex& GetResultMutex() = 0;
    // Read only under the result mutex.
    virtual const std::deque<tsConcordanceLine>& GetResultLines() const = 0;
};

// A ranking item: a word and its count. The word is a key of the count map
// beside the ranking, which holds each word once.
using tcCollocateItem = std::pair<std::wstring_view, int32_t>;

// The ranking order: highest count first, equal counts by the word in
// ascending character-code order.
struct tsCollocateRank
{
    bool operator()(const tcCollocateItem& a, const tcCollocateItem& b) const
    {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    }
};

struct tsCollocates
{
    tsCollocates() = default;
    // A copy ranks its own words; a move keeps them where they are.
    tsCollocates(const tsCollocates& other);
    tsCollocates& operator=(const tsCollocates& other);
    tsCollocates(tsCollocates&&) = default;
    tsCollocates& operator=(tsCollocates&&) = default;

    // Index 0 is distance 1. Words are stored in lower case.
    std::map<std::wstring, int32_t> mapBefore[3];
    std::map<std::wstring, int32_t> mapAfter[3];
    std::set<tcCollocateItem, tsCollocateRank> setBefore[3];
    std::set<tcCollocateItem, tsCollocateRank> setAfter[3];
    // Most rows a reader is offered.
    int32_t nRowLimit = 100;
};

void ClearCollocates(tsCollocates* pTable);
// Recomputes the table from the search's current lines under its mutex;
// with bCountPhrases the two- and three-word sequences next to the match
// count at distance 1 too. Nothing without table or search.
void tUpdateCollocatesFromSearch(tsCollocates* pTable, tcConcordanceResults* pSearch, int32_t nRowLimit,
                                 bool bCountPhrases);
// The largest ranking's size, at most the row limit.
int32_t tGetCollocatesRowCount(const tsCollocates* pTable);
// The word at a 0-based row of position -3..-1 or 1..3; empty otherwise.
std::wstring tGetCollocate(const tsCollocates* pTable, int32_t nRow, int32_t nPosition);
