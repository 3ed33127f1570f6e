// A sort method: a named, configured instance of a sort plug-in, and the
// sort-method files (".wqsort") through which users share them.
#pragma once

#include "languages/vkSortRegistry.h"

#include <string>
#include <vector>

class tcDocument;
class tcSort;
class wxWindow;

// tcSortMethod records the plug-in it uses, the user's name for it, the
// plug-in's configuration block and the live sort object.
class tcSortMethod
{
public:
    tcSortMethod();
    // Deletes the sort object, the name and the block.
    ~tcSortMethod();
    tcSortMethod(const tcSortMethod&) = delete;
    tcSortMethod& operator=(const tcSortMethod&) = delete;

    // Stores the GUID and makes the sort object from the registry (null when
    // the plug-in is unknown). Called once, first.
    void Init(const _tGUID& id);
    // A copy of the text; null leaves the method without a name.
    void SetName(const wchar_t* sName);
    // As SetName, but null gives the empty name.
    void RenameSortMethod(const wchar_t* sName);
    // Keeps a copy of the block, initialises the sort from it and stores the
    // sort's own rendering; true when the sort asks for a re-sort.
    bool InitUsingCfgData(const void* pBlock, unsigned nSize);
    // Replaces the stored block; the sort is not told.
    void SetCfgData(const void* pBlock, unsigned nSize);
    // Replaces the stored block by what the sort writes now.
    void UpdateCfgData();

    const _tGUID& GetID() const { return m_ID; }
    // The display name, null until set.
    const wchar_t* GetName() const { return m_bHasName ? m_sName.c_str() : nullptr; }
    // The stored block, null when empty.
    const void* GetCfgData() const { return m_aCfg.empty() ? nullptr : m_aCfg.data(); }
    unsigned GetCfgSize() const { return static_cast<unsigned>(m_aCfg.size()); }
    tcSort* GetSort() const { return m_pSort; }
    // Stores the pointer; the previous object is not deleted.
    void SetSort(tcSort* pSort) { m_pSort = pSort; }

private:
    _tGUID m_ID;
    std::vector<unsigned char> m_aCfg;
    tcSort* m_pSort = nullptr;
    std::wstring m_sName;
    bool m_bHasName = false;
};

// Sort-method file layout (little-endian):
//   0        4      magic 0xFEEEBAAA (bytes AA BA EE FE)
//   4        4      format version, 1
//   8        16     plug-in GUID, storage order
//   24       4+2n   name: int32 count n of UTF-16 units, then the units
//   28+2n    4      block size s, int32
//   32+2n    s      the configuration block as the sort writes it
const int g_nSortFileMagic = static_cast<int>(0xFEEEBAAAu);
const int g_nSortFileVersion = 1;

// Why a sort-method file did not load.
enum teSortFileResult
{
    SORTFILE_OK = 0,
    SORTFILE_CANNOT_OPEN,
    SORTFILE_NOT_A_SORT_FILE,  // another magic or version: refused silently
    SORTFILE_DAMAGED,          // negative or oversized block size
    SORTFILE_UNKNOWN_PLUGIN,
};

// Writes the method to the file, replacing it; the method needs its sort
// object. With a parent window a failure is shown as a message.
bool tSaveSortPlugin(const std::wstring& sPath, tcSortMethod* pMethod, wxWindow* pParent);
// Reads a file into a new sort method (Init, SetName, InitUsingCfgData) that
// the caller owns; null with the reason in eResult. With a parent window an
// unopenable file, a damaged file and an unknown plug-in are shown.
tcSortMethod* tReadSortPluginFile(const std::wstring& sPath, wxWindow* pParent, teSortFileResult* pResult = nullptr);
// Reads a file and adds the new sort method to the document, which owns it
// from then on; null (the document unchanged) when nothing was added.
tcSortMethod* tLoadSortPlugin(const std::wstring& sPath, tcDocument* pDoc, wxWindow* pParent);
