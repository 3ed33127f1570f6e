// The comparer interface through which every text comparison of sorting goes,
// and the base class of the sort algorithms that sort plug-ins make.
#pragma once

class wxInputStream;
class wxOutputStream;

// tcStrCmp compares two texts for sorting.
class tcStrCmp
{
public:
    virtual ~tcStrCmp() = default;
    // Exactly -1 when a sorts before b, 0 when they sort equal, 1 after;
    // callers test for -1 itself.
    virtual int Cmp(const wchar_t* a, const wchar_t* b) = 0;
};

// tcSort is one configured sort algorithm, made by a sort plug-in's factory.
class tcSort : public tcStrCmp
{
public:
    // Makes the sort ready from a stored configuration block (size 0: the
    // plug-in's defaults). 1 asks the caller to re-sort what was sorted with
    // this method; anything else keeps the stored order valid.
    virtual int InitializeSort(const void* pBlock, unsigned nSize);
    // Whether the sort has a configuration dialog.
    virtual bool CanConfigure();
    // Shows the configuration dialog, modal; true when changes were accepted.
    virtual bool ConfigureSortMethod();
    // Writes the configuration; ReadCfgBlock reads what this wrote.
    virtual void SaveCfgBlock(wxOutputStream* pOut);
    virtual bool ReadCfgBlock(wxInputStream* pIn);
};
