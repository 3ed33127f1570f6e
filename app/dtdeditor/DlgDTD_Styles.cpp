#include "dtdeditor/DlgDTD_Styles.h"

wxString tMakeSpacesNonBreaking(wxString sText)
{
    sText.Replace(L" ", wxString(wxUniChar(0xA0)));
    return sText;
}

std::wstring tStripMenuLabel(const std::wstring& sLabel)
{
    std::wstring s = sLabel.substr(0, sLabel.find(L'\t'));
    std::wstring sOut;
    sOut.reserve(s.size());
    for (wchar_t c : s)
        if (c != L'&')
            sOut += c;
    return sOut;
}

void tDarkenColour(wxColour& colour, int nAmount)
{
    const int r = colour.Red(), g = colour.Green(), b = colour.Blue();
    if (r <= nAmount && g <= nAmount && b <= nAmount)
        return;
    auto Less = [nAmount](int n) { return static_cast<unsigned char>(n > nAmount ? n - nAmount : 0); };
    colour.Set(Less(r), Less(g), Less(b), 255);
}
