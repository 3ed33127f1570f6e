// The interface text of a catalogue key, as the dialogs use it.
#pragma once

#include "languages/vkLocalisation.h"

#include <string>

// The translation of the key; an empty text when the catalogue gives none.
inline std::wstring tLocText(const char* sKey)
{
    const wchar_t* s = g_LocEngine.FindTranslation(sKey);
    return s ? s : L"";
}
