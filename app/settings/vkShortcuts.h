// Interface fonts and keyboard shortcuts of the direct options record: the
// built-in items and shortcuts, their settings-file entries and the
// keyboard-shortcut files (".wqkeys").
#pragma once

#include "foundation/vkGUID.h"

#include <cstdint>
#include <string>

class COptions;

// tsUIConfig is the font of one interface item.
struct tsUIConfig
{
    _tGUID m_GUID{};
    // Group label on the fonts page.
    std::wstring m_sCategory;
    std::wstring m_sName;
    // Empty: the default item's face applies.
    std::wstring m_sFont;
    // Points; below 1: the default item's size applies.
    float m_fSize = 0;
};

// tsKeyboardShortcut is a key that types a text or, with the "$LUA$:"
// prefix, runs a script.
struct tsKeyboardShortcut
{
    // The toolkit key code (letters as upper-case character codes).
    int32_t m_nKeyCode = 0;
    std::wstring m_sText;
    bool m_bControl = false;
    bool m_bAlt = false;
    bool m_bShift = false;
};

// The three built-in interface items.
extern const _tGUID g_guidUIItemDefault;
extern const _tGUID g_guidUIItemTree;
extern const _tGUID g_guidUIItemEntryList;

// Most shortcuts kept, from a file or the settings file.
constexpr int tMAX_SHORTCUTS = 256;

// Replaces the text of the shortcut with the same key and modifiers, or
// appends a new one.
void AddShortcut(COptions& options, int nKeyCode, const std::wstring& sText, bool bControl, bool bAlt, bool bShift);
void LoadDefaultKeyboardShortcuts(COptions& options);
// True when the shortcut is one of the built-in ones, text included: a key
// the user has not bound there himself.
bool tIsDefaultKeyboardShortcut(const tsKeyboardShortcut& k);
// Reads a ".wqkeys" file; with bReplace the shortcuts are emptied first.
// False, the shortcuts untouched, for a file that cannot be read, a wrong
// magic or version, or one that ends before its records do.
bool LoadKeyboardSettings(COptions& options, const std::wstring& sFileName, bool bReplace);
// Writes a ".wqkeys" file beside the target and renames it over the target;
// false, the old file kept, when any step failed.
bool SaveKeyboardSettings(const COptions& options, const std::wstring& sFileName);
// The /Keyboard entries; without any, the program folder's
// "Cfg_KeyboardShortcuts.wqkeys" or else the built-in shortcuts.
void LoadKeyboardSettingsFromConfig(COptions& options);
// Into the settings store; the file is written by its next flush
// (SaveOptions flushes).
void SaveKeyboardSettingsToConfig(const COptions& options);

void AddUIItem(COptions& options, const _tGUID& guid, const wchar_t* sCategory, const wchar_t* sName,
               const wchar_t* sFont, float fSize);
// Sets the first item with the GUID; an unknown GUID appends an item "?".
void SetUIItem(COptions& options, const _tGUID& guid, const std::wstring& sFont, float fSize);
void ClearUIItems(COptions& options);
// Adds the three built-in items, labelled from the interface catalogue.
void AddDefaultUIItems(COptions& options);
// The /UserInterface/Fonts entries; faces that are not installed are dropped.
void LoadFontSettings(COptions& options);
// Into the settings store, as SaveKeyboardSettingsToConfig.
void SaveFontSettings(const COptions& options);
// The item's font with the default item's face and size filled in; never an
// empty face or a size below 1.
tsUIConfig GetUIConfig(const COptions& options, const _tGUID& guid);
