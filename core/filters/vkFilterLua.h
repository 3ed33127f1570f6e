// The Lua filter: a user's script file decides which entries pass, called
// once per tested entry or once per node of the entry.
#pragma once

#include "model/vkFilter.h"

#include <cstdint>
#include <string>
#include <vector>

class tcNode;

// tcFilterLua runs the global function main of a script file and reads its
// result as a decimal integer. The script finds the node and entry under
// test in the scripting layer's current objects, which the filter sets for
// each call and puts back afterwards.
class tcFilterLua : public tcFilter
{
public:
    tcFilterLua() = default;
    ~tcFilterLua() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    // Mode 0: the node passes unless main gives the integer 0 (a result that
    // is no integer, an error included, passes). Mode 1: see Pass_Element.
    // Other modes: every node passes and the script does not run.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    // "Lua[file]", "Lua:Element[file]" or "?[file]", the file without its
    // folder.
    std::wstring GetFilterString() override;

    // Runs main once per node of the subtree; a node matches (and is marked)
    // when main gives an integer other than 0. True when any node matched.
    bool Pass_Element(tcNode* pNode, std::vector<tsHighlight>* pHighlights);

    // The script file the user chose.
    std::wstring m_sScriptFile;
    // 0 one run per tested node, 1 one run per node of its subtree.
    int32_t m_nMode = 0;

private:
    // Runs main; false when the run failed or the script gave no integer,
    // else the integer in nValue.
    bool RunMain(long& nValue);
};
