// The table sort: texts ordered by a short list of passes, each a table of
// letters in sort order; later passes only break ties of earlier ones.
#pragma once

#include "languages/vkSort.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// tcCodeTable maps character codes below U+110000 to values in two levels
// (pages of 256), so that a comparison looks a character up with two loads.
class tcCodeTable
{
public:
    tcCodeTable();
    void Clear();
    void Set(uint32_t nCode, int32_t nValue);
    // The value, or -1 when the code has none.
    int32_t Get(uint32_t nCode) const
    {
        return nCode < 0x110000 ? m_aData[m_aPage[nCode >> 8] + (nCode & 0xFF)] : -1;
    }

private:
    std::vector<uint32_t> m_aPage;  // offset of each page in m_aData; 0 is the empty page
    std::vector<int32_t> m_aData;
};

// tcSortTable is the sort of the built-in table-based plug-in.
class tcSortTable : public tcSort
{
public:
    // One letter of a pass: its name and the entries that count as it.
    struct SLetter
    {
        std::wstring m_sName;
        std::vector<std::wstring> m_asEntries;
    };

    // A character that counts as several letters of the first pass, as the
    // default table counts the sharp s as "ss": the character and the names of
    // its letters in order. Later passes see it as one character; an
    // expansion that names a letter the pass lacks is not used.
    struct SExpansion
    {
        wchar_t m_cChar = 0;
        std::vector<std::wstring> m_asLetters;
    };

    // A digraph-procedure candidate: an entry and its letter, or where an
    // expansion stands for the entry, the place of its letter numbers.
    struct SCandidate
    {
        uint32_t m_nLetter;
        std::wstring m_sEntry;
        int32_t m_nExpansion = -1;
    };

    // One pass. m_bForward, m_sDescription, m_aLetters and m_aExpansions
    // are the configuration; the rest is derived by the refresh operations.
    struct SSortTable
    {
        bool m_bForward = true;
        std::map<uint32_t, uint32_t> m_RankMap;
        std::map<uint32_t, uint32_t> m_LetterMap;
        std::set<uint32_t> m_EarlierChars;
        std::set<uint32_t> m_KnownChars;
        std::map<uint32_t, uint32_t> m_PassMap;
        bool m_bDigraphs = false;
        unsigned m_nLetters = 0;
        std::wstring m_sLetterInitials;
        std::vector<std::wstring> m_asLetterChars;
        std::wstring m_sDescription;
        std::vector<SLetter> m_aLetters;
        // Counted in the first pass only.
        std::vector<SExpansion> m_aExpansions;
        // The letter numbers (position + 1) of each expansion used, each list
        // ended by 0; m_Rank holds kExpansionRank plus a list's place for its
        // character.
        std::vector<uint32_t> m_aExpansionLetters;

        // Flat forms of the maps above for the comparisons.
        tcCodeTable m_Rank;
        int32_t m_nRank0 = 0;  // value of the end of a text in the first pass
        tcCodeTable m_Pass;
        int32_t m_nPass0 = 0;  // value of a text already at its end in a later pass
        tcCodeTable m_Known;
        // Digraph procedure: this pass's non-empty entries by first character,
        // longest first and otherwise in letter and entry order, so that the
        // first entry that matches is the one the procedure takes; and
        // whether an earlier pass has a non-empty entry starting at a
        // character (1: a one-character entry, 0: only longer ones, listed in
        // m_aEarlierLonger).
        tcCodeTable m_CandIndex;
        std::vector<std::vector<SCandidate>> m_aCandGroups;
        tcCodeTable m_EarlierIndex;
        std::vector<std::vector<std::wstring>> m_aEarlierLonger;
        // What one character does in the digraph procedure when what follows
        // it cannot matter: kDigraphSkip (no value), a letter number (one
        // value, one character consumed), or kDigraphLook (the entries must be
        // matched against the text). m_DigraphOwn is this pass read as a
        // first pass, m_DigraphStep this pass read as a later one.
        tcCodeTable m_DigraphOwn;
        tcCodeTable m_DigraphStep;

        // Rebuilds the per-pass derived data; returns the digraph flag.
        bool UpdateCachedInfo();
        // True when a letter name of this pass has more than one character.
        bool CheckIfUsingDigraphs() const;
    };

    static constexpr int32_t kDigraphSkip = -1;
    static constexpr int32_t kDigraphLook = 0x7FFFFFFF;
    // Above every rank: the character is an expansion.
    static constexpr int32_t kExpansionRank = 0x40000000;

    tcSortTable() = default;

    int Cmp(const wchar_t* a, const wchar_t* b) override;
    int InitializeSort(const void* pBlock, unsigned nSize) override;
    bool CanConfigure() override { return true; }
    bool ConfigureSortMethod() override;
    void SaveCfgBlock(wxOutputStream* pOut) override;
    bool ReadCfgBlock(wxInputStream* pIn) override;

    // The digraph procedure alone.
    int CmpDigraph(const wchar_t* a, const wchar_t* b) const;
    // Rebuilds every pass's derived data, the cross-pass data and the
    // digraph flag; needed after passes change as a whole.
    void UpdateCachedInfoMain();
    // Removes all passes; cross-pass data is not rebuilt.
    void ClearTables() { m_aPasses.clear(); }
    // True when any letter name has more than one character.
    bool CheckIfUsingDigraphs() const;
    // Replaces all passes by those of a defaults file; 0, or -1 when the file
    // does not open.
    int LoadDefaultSortTables(const wchar_t* sPath);

    // Transforms into a caller buffer of at least 128 values, terminated by
    // 0; each returns the number of values written (at most 127).
    int StringTransform1_Digraph(const wchar_t* sText, wchar_t* pOut) const;
    int StringTransform_Digraph(const wchar_t* sText, wchar_t* pOut, int nPass) const;
    int StringTransformIgnorables(const wchar_t* sText, wchar_t* pOut, unsigned nLength) const;
    int StringTransform1(const wchar_t* sText, wchar_t* pOut, unsigned nLength) const;
    int StringTransform(const wchar_t* sText, wchar_t* pOut, int nPass, unsigned nLength) const;

    std::vector<SSortTable> m_aPasses;
    bool m_bDigraphs = false;

private:
    // A place in a text, with the letter numbers of an expansion still to
    // give (null when none).
    struct SCursor
    {
        const wchar_t* p;
        const uint32_t* pTail = nullptr;
    };

    int CmpTieBreak(const wchar_t* a, const wchar_t* b) const;
    // The first pass from pa and pb on, letter number by letter number, where
    // an expansion stands at either.
    int CmpFirstExpanding(const SSortTable& first, const wchar_t* pa, const wchar_t* pb) const;
    int LongestMatch(const SSortTable& pass, const wchar_t* p, const SCandidate*& pMatch) const;
    bool EarlierPrefix(const SSortTable& pass, const wchar_t* p) const;
    // The next letter number of the digraph procedure from the cursor on
    // (moving it past what it consumed), or 0 at the end of the text.
    uint32_t NextDigraphFirst(const SSortTable& pass, SCursor& c) const;
    uint32_t NextDigraphLater(const SSortTable& pass, const wchar_t*& p) const;
    // One pass of the digraph procedure on both texts at once, stopping at
    // the first difference.
    template <bool bFirst> int CmpDigraphPass(const SSortTable& pass, const wchar_t* a, const wchar_t* b) const;
};

// Letter editing on one pass; each refreshes the pass.
void InsertLetter(tcSortTable::SSortTable& pass, unsigned nPosition, const std::wstring& sName,
                  const std::vector<std::wstring>& asEntries);
void DeleteLetter(tcSortTable::SSortTable& pass, unsigned nPosition);
void SwapLetters(tcSortTable::SSortTable& pass, unsigned i, unsigned j);

// The configuration dialog of ConfigureSortMethod: edits the table's passes
// modally and answers true for OK. The program's windows fill it; while it
// is empty the table cannot be configured.
using tfSortTableEditor = bool (*)(tcSortTable& edited);
void tSetSortTableEditor(tfSortTableEditor fEditor);
