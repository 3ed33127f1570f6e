#include "options/vkMarkupShortcuts.h"

std::map<tcDocument*, tsMarkupShortcutMap*> g_mapMarkupShortcuts;

void tEnsureDefaultMarkupShortcuts()
{
    if (g_mapMarkupShortcuts.count(nullptr))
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
    g_mapMarkupShortcuts[nullptr] = pMap;
}

void tDeleteMarkupShortcuts(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    auto it = g_mapMarkupShortcuts.find(pDoc);
    if (it == g_mapMarkupShortcuts.end())
        return;
    delete it->second;
    g_mapMarkupShortcuts.erase(it);
}
