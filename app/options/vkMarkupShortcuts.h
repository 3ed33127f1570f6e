// The markup shortcuts of the text fields: per document, a key with its
// modifiers to the codes written before and after the selection. The map
// under the null document holds the defaults. GUI thread only.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>

class tcDocument;

// tsMarkupShortcut is a key with its modifiers.
struct tsMarkupShortcut
{
    bool bAlt = false;
    bool bControl = false;
    bool bShift = false;
    int nKeyCode = 0;
    bool operator<(const tsMarkupShortcut& o) const
    {
        return std::tie(bAlt, bControl, bShift, nKeyCode) < std::tie(o.bAlt, o.bControl, o.bShift, o.nKeyCode);
    }
};
// Key to the markup inserted before and after the selection.
using tsMarkupShortcutMap = std::map<tsMarkupShortcut, std::pair<std::wstring, std::wstring>>;
// Per document (the null document holds the defaults); the maps are owned.
extern std::map<tcDocument*, tsMarkupShortcutMap*> g_MarkupShortcutMaps;

// Puts the six defaults under the null document unless a map is there:
// Ctrl+B, Ctrl+I and Ctrl+U (and their control codes 2, 9 and 21) give
// "%b", "%i" and "%u" on both sides.
void tEnsureDefaultMarkupShortcuts();
// Deletes the document's own map; the defaults (null) stay.
void tDeleteMarkupShortcuts(tcDocument* pDoc);
