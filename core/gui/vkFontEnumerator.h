// The toolkit font enumerator that fills the installed-face lists of
// vkFonts.h while a GUI runs. Kept apart so that users of the lists need no
// toolkit header.
#pragma once

#include <wx/fontenum.h>

// tcFontEnumerator adds every face the toolkit reports to g_FontFaces and
// g_FontFacesLower (tAddFontFace), leaving out faces whose name starts with
// "@".
class tcFontEnumerator : public wxFontEnumerator
{
public:
    bool OnFacename(const wxString& sFace) override;
    bool OnFontEncoding(const wxString& sFace, const wxString& sEncoding) override;
};
