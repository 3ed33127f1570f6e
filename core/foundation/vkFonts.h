// The installed font faces, read once at start-up, the darkness test of a
// colour and the point-to-pixel conversion.
#pragma once

#include <set>
#include <string>

class wxArrayString;
class wxString;

// The installed face names as the system reports them, without faces whose
// name starts with "@", sorted ascending; empty before vkFontInit and after
// vkFontDone.
extern wxArrayString g_FontFaces;
// The same names in lower case, for look-ups.
extern std::set<std::wstring> g_FontFacesLower;

// Fills both lists: through the toolkit's font enumerator while a GUI runs,
// otherwise straight from fontconfig. The lists are not cleared first.
void vkFontInit();
// Adds the face to both lists, unless its name starts with "@".
void tAddFontFace(const wxString& sFace);
// Empties both lists.
void vkFontDone();
// Whether a face of that name is installed, without regard to case, or
// fontconfig puts an installed metric-compatible face in its place (so
// that "Arial" is present where its metric alias is).
bool vkFontExists(const wxString& sFace);
bool tIsFontInstalled(const std::wstring& sFace);

// True when the colour RRGGBB (no "#") has red, green and blue each at most
// 0x1F. A character that is not a hexadecimal digit, and a digit missing
// from a short text, counts as 0.
bool tIsColourDarkish(const std::wstring& sColour);
// Pixels of a point size at 96 pixels per inch.
float tPtToPixels(float fPoints);
