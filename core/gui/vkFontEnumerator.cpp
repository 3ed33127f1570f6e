/*
 * Passes each face name the toolkit reports to tAddFontFace; both callbacks return true, since
 * false would end the enumeration early.
 */
#include "gui/vkFontEnumerator.h"

#include "foundation/vkFonts.h"
#include "gui/vkLibWindows.h"

bool tcFontEnumerator::OnFacename(const wxString& sFace)
{
    tAddFontFace(sFace);
    return true;
}

bool tcFontEnumerator::OnFontEncoding(const wxString&, const wxString&)
{
    return true;
}

void tEnumerateToolkitFontFaces()
{
    tcFontEnumerator enumerator;
    enumerator.EnumerateFacenames(wxFONTENCODING_SYSTEM, false);
}
