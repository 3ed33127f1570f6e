// The program's own sort plug-ins: the Welsh digraph sort and the Lua script
// sort, both made through the core sort registry.
#pragma once

#include "languages/vkSort.h"
#include "languages/vkSortTable.h"
#include "scripting/vkLuaExecute.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tcDocument;
class wxWindow;

extern const char* const g_sSortGUIDWelsh;
extern const char* const g_sSortGUIDLua;

// CWelshSort orders by the Welsh alphabet, where ch, dd, ff, ng, ll, ph, rh
// and th are letters of their own: each digraph counts as one private-use
// character in a four-pass table sort.
class CWelshSort : public tcSort
{
public:
    CWelshSort() = default;
    ~CWelshSort() override = default;

    // Safe from several threads once InitializeSort has returned. Reads
    // the digraphs while it compares; CmpReplaced replaces them first.
    int Cmp(const wchar_t* a, const wchar_t* b) override;
    int CmpReplaced(const wchar_t* a, const wchar_t* b);
    // Builds the passes once; a later call keeps them. Always 0.
    int InitializeSort(const void* pBlock, unsigned nSize) override;
    bool CanConfigure() override { return false; }
    bool ConfigureSortMethod() override { return false; }
    void SaveCfgBlock(wxOutputStream*) override {}
    bool ReadCfgBlock(wxInputStream*) override { return true; }

    // The text with every digraph replaced by its private character.
    std::wstring ReplaceDigraphs(const wchar_t* sText) const;
    const tcSortTable& GetTable() const { return m_Table; }
    const std::map<std::wstring, wchar_t>& GetDigraphMap() const { return m_DigraphMap; }

    static constexpr unsigned kDigraphRows = 64;
    static constexpr unsigned kDigraphColumns = 32;

private:
    wchar_t NextPrivateChar();
    // The first-pass rank of the next unit from p that the first pass ranks,
    // p moved past it; the end's rank once p is at the end, where it stays.
    int32_t NextFirstRank(const wchar_t*& p) const;
    // Whether the character at p (not the end) and the next form a digraph.
    bool PairsWithNext(const wchar_t* p) const;
    // The passes after the first, from a unit start that both texts share,
    // then the table's tie-break.
    int CmpAfterFirstPass(const wchar_t* a, const wchar_t* b, size_t nStart);

    tcSortTable m_Table;
    int64_t m_lPrivatechar = 0x100001;
    std::map<std::wstring, wchar_t> m_DigraphMap;
    // The digraph map as a grid of (first - 'A', second - 'a'), both below
    // the grid's bounds, holding an index into m_aDigraphChar (0: none), so
    // that one bounds test and one load find the digraph at any position.
    // Every second letter is a-z, so the last column never holds one.
    uint8_t m_aDigraph[kDigraphRows][kDigraphColumns] = {};
    wchar_t m_aDigraphChar[17] = {};
    // First-pass ranks of the unit a character below kPairFirst starts, by
    // its row and by the column of the character after it (second - 'a',
    // the last column for anything outside): rank * 2 + 1 when the two are
    // a digraph, rank * 2 for the first alone. Characters without a rank
    // that start no digraph share row 0. Without them (no passes, too many
    // rows, ranks too large) the table compares.
    static constexpr unsigned kPairFirst = 0x180;
    uint8_t m_aPairRow[kPairFirst] = {};
    std::vector<int32_t> m_aPairRank;
    int32_t m_nFirstEnd = 0;
    bool m_bPairRanks = false;
    bool m_bInitialized = false;
};

// tcSortLua orders by the verdict of a user's Lua script: its function
// main(first, second) runs as document code, so only once the document is
// trusted, confined and on the thread that holds the Lua lock.
class tcSortLua : public tcSort
{
public:
    tcSortLua() = default;

    // The sign of the script's verdict as -1, 0 or 1, since callers test for
    // -1 itself; 0 for an untrusted or failing script.
    int Cmp(const wchar_t* a, const wchar_t* b) override;
    // 1 (re-sort) without a stored block of more than 3 bytes.
    int InitializeSort(const void* pBlock, unsigned nSize) override;
    bool CanConfigure() override { return true; }
    bool ConfigureSortMethod() override;
    void SaveCfgBlock(wxOutputStream* pOut) override;
    bool ReadCfgBlock(wxInputStream* pIn) override;

    const std::wstring& GetScript() const { return m_sScript; }
    void SetScript(const std::wstring& sScript) { ChangeScript(sScript); }

private:
    bool IsTrusted(tcDocument* pDoc);
    void ChangeScript(const std::wstring& sScript);

    std::wstring m_sScript;
    // Counts the script's changes, so that a comparison need not compare
    // the whole text to know the gate's answer still holds.
    unsigned m_nScriptVersion = 0;
    // Compiled once per script text; the texts compared, as UTF-8, reuse
    // their buffers.
    tcLuaKeptScript m_Kept;
    std::string m_sFirst;
    std::string m_sSecond;
    // The gate's last answer and what it was given for.
    bool m_bTrustKnown = false;
    bool m_bTrusted = false;
    bool m_bTrustNoUser = false;
    unsigned m_nTrustGeneration = 0;
    uint64_t m_nTrustDoc = 0;
    unsigned m_nTrustedVersion = 0;
    // The document whose refusal was last reported, so that a refused
    // script warns once and not per comparison.
    uint64_t m_nWarnedDoc = 0;
    bool m_bWarned = false;
    // The re-sort whose script failure was last reported: one warning each.
    unsigned m_nFailedRun = 0;
    // One budget for a whole re-sort: the wall time its comparisons took
    // so far, in the run they belong to. Once it ran out (or a call hit a
    // limit) the script is not called again until it changes.
    unsigned m_nBudgetRun = 0;
    long long m_nSpentNs = 0;
    bool m_bGaveUp = false;
    bool m_bFailed = false;
};

// While one lives, the boxes a sort method opens to configure itself (the Lua
// script's) belong to pOwner: the sorting dialog that asks is modal, and a box
// left to the main window would open behind it. Main thread only; nests.
class tcSortConfigureOwner
{
public:
    explicit tcSortConfigureOwner(wxWindow* pOwner);
    ~tcSortConfigureOwner();
    tcSortConfigureOwner(const tcSortConfigureOwner&) = delete;
    tcSortConfigureOwner& operator=(const tcSortConfigureOwner&) = delete;
    // The innermost owner; null outside one.
    static wxWindow* Get();

private:
    wxWindow* m_pPrevious;
};

tcSort* tCreateWelshSort();
tcSort* tCreateLuaSort();
void tRegisterLuaSort();
void tUnregisterLuaSort();
void tRegisterWelshSort();
void tUnregisterWelshSort();
