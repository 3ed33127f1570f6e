/*
 * Builds both styles afresh on every call and returns them by value; SetBorder gives their borders
 * the same dotted look, one under the current match and four round each further match.
 */
#include "search/vkSearchHighlights.h"

namespace
{
void SetBorder(tcBorder& border, const wchar_t* sColour)
{
    border.SetWidth(1.0f);
    border.SetBorderStyle(BORDER_DOTTED);
    border.SetColour(sColour);
}
} // namespace

tcStyle tCurrentMatchStyle()
{
    tcStyle style;
    style.SetColourF(L"3C331C");
    style.SetColourB(L"FF9473");
    SetBorder(style.BorderB, L"FFFF00");
    return style;
}

tcStyle tFurtherMatchStyle()
{
    tcStyle style;
    for (tcBorder* p : {&style.BorderT, &style.BorderB, &style.BorderL, &style.BorderR})
        SetBorder(*p, L"70B020");
    style.SetIndentL(-1.0f);
    style.SetIndentR(-1.0f);
    style.SetSpaceA(-1.0f);
    style.SetSpaceB(-1.0f);
    return style;
}
