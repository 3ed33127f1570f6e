// The filter that passes the entries tagged in one section window.
#pragma once

#include "model/vkFilter.h"

class tiSectionFace;

// Any constant unique among filter classes; nothing stored compares it.
inline constexpr _tGUID g_GUID_tcFilterTagged = {
    {0x3B, 0x7E, 0x91, 0xC4, 0x52, 0x0D, 0x4F, 0x6A, 0x9E, 0x21, 0x74, 0xB8, 0x05, 0xD3, 0x6C, 0x8F}};

// tcFilterTagged passes a node exactly when its ID is in the tag list of
// m_pSection; it needs no entry content and marks nothing.
class tcFilterTagged : public tcFilter
{
public:
    tcFilterTagged() = default;
    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;

    // The window whose tags are read; set by whoever makes the filter.
    tiSectionFace* m_pSection = nullptr;
};
