// A settings key: one entry of the settings file with its path, key, type,
// default, editor hint and help text. Each subsystem declares its keys as
// named constants in a keys header of its own folder (vk<Subsystem>Keys.h);
// the controller's start-up batch lists those it declares at start-up. Code
// that declares an option-set setting passes the row to tDeclareSetting; code
// that reads its own entries through the settings-file object uses the path
// and key.
#pragma once

#include "foundation/vkProperties.h"

#include <cstddef>

// tsSettingKey is one row of a keys table.
struct tsSettingKey
{
    const wchar_t* m_sPath;
    const wchar_t* m_sKey;
    teVarType m_eType;
    // The default exactly as declared ("ON", "OFF", "true", "false", "1" or
    // "0" for Booleans).
    const wchar_t* m_sDefault;
    teMetatype m_eMetatype;
    // Shown by the options dialog; empty for none.
    const wchar_t* m_sHelp;
};

// Declares the row's setting in the set; sDefault, when given, replaces the
// row's default (for defaults known only at run time, such as folders).
// True when the setting was new.
bool tDeclareSetting(tcProperties& set, const tsSettingKey& key, const wchar_t* sDefault = nullptr);
