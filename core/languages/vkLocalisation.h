// Interface texts by upper-case key.
#pragma once

class tcLocalisationEngine
{
public:
    // The text for the key, owned by the engine; the key itself when the
    // catalogue lacks it; empty for a null or empty key.
    const wchar_t* FindTranslation(const char* sKey);
};

extern tcLocalisationEngine g_LocEngine;
