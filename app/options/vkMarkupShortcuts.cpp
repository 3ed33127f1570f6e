#include "options/vkMarkupShortcuts.h"

std::map<tcDocument*, tsMarkupShortcutMap*> g_MarkupShortcutMaps;

namespace
{
// The map owns its tables; the defaults and those of documents never closed
// go when the program ends, before the map itself (defined above, so
// destroyed after this).
struct tsMarkupShortcutsOwner
{
    ~tsMarkupShortcutsOwner()
    {
        for (auto& kv : g_MarkupShortcutMaps)
            delete kv.second;
        g_MarkupShortcutMaps.clear();
    }
} g_MarkupShortcutsOwner;
}

void tEnsureDefaultMarkupShortcuts()
{
    if (g_MarkupShortcutMaps.count(nullptr))
        return;
    auto* pMap = new tsMarkupShortcutMap;
    const std::pair<int, const wchar_t*> aDefaults[] = {{66, L"%b"}, {73, L"%i"}, {85, L"%u"},
                                                       {2, L"%b"},  {9, L"%i"},  {21, L"%u"}};
    for (const auto& d : aDefaults)
    {
        tsMarkupShortcut key;
        key.bControl = true;
        key.nKeyCode = d.first;
        (*pMap)[key] = {d.second, d.second};
    }
    g_MarkupShortcutMaps[nullptr] = pMap;
}

void tDeleteMarkupShortcuts(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    auto it = g_MarkupShortcutMaps.find(pDoc);
    if (it == g_MarkupShortcutMaps.end())
        return;
    delete it->second;
    g_MarkupShortcutMaps.erase(it);
}
