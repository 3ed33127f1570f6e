// The two Chinese sorts: by radical and stroke count, and by Pinyin. Both
// order Han characters by their Unihan data; other characters only decide
// when the Han characters leave two texts equal.
#pragma once

#include "languages/vkSort.h"

// tcSortChinese is the common part: the configuration block holds only the
// int32 version 1, and there is no configuration dialog.
class tcSortChinese : public tcSort
{
public:
    // 1 (re-sort) for a missing or older block of 3 bytes or fewer.
    int InitializeSort(const void* pBlock, unsigned nSize) override;
    bool CanConfigure() override { return false; }
    bool ConfigureSortMethod() override { return false; }
    void SaveCfgBlock(wxOutputStream* pOut) override;
    // True exactly when the block's version is 1.
    bool ReadCfgBlock(wxInputStream* pIn) override;
};

// tcSortChineseRadStr orders Han characters by radical, stroke count and
// code point.
class tcSortChineseRadStr : public tcSortChinese
{
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override;
};

// tcSortChinesePinyin orders Han characters by Pinyin reading, then as
// tcSortChineseRadStr.
class tcSortChinesePinyin : public tcSortChinese
{
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override;
};
