// Building table sorts from short literal descriptions.
#pragma once

#include "languages/vkSortTable.h"

#include <string>
#include <utility>
#include <vector>

namespace sorttest
{
// One pass: letters as {name, {entries...}}.
using tsPass = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

inline void Fill(tcSortTable& sort, const std::vector<tsPass>& aPasses)
{
    sort.ClearTables();
    for (const tsPass& p : aPasses)
    {
        tcSortTable::SSortTable pass;
        for (const auto& l : p)
            InsertLetter(pass, static_cast<unsigned>(pass.m_aLetters.size()), l.first, l.second);
        sort.m_aPasses.push_back(pass);
    }
    sort.UpdateCachedInfoMain();
}

// Single-character letters, each its own entry: L"abc".
inline tsPass Simple(const std::wstring& sLetters)
{
    tsPass p;
    for (wchar_t c : sLetters)
        p.push_back({std::wstring(1, c), {std::wstring(1, c)}});
    return p;
}
}
