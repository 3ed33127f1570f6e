/*
 * Turns key presses into a key combination and its display text. OnKeyDown and OnKeyUp work on a
 * key code, three modifier flags and m_bComplete, and both end in UpdateText, so the field shows
 * these members and not typed characters. While m_bComplete is false, modifiers are gathered and
 * can be released again; the first other key completes the combination and freezes it. SetShortcut
 * puts a finished combination in from outside. The text comes from tKeyComboText, which looks
 * special keys up in a table indexed by key code.
 */
#include "options/vkKeyboardShortcutChooser.h"

#include "foundation/vkEncoding.h"
#include "settings/vkOptions.h"

#include <wx/font.h>

namespace
{
// Key codes 300 to 391 in the toolkit's order.
const wchar_t* const kSpecialKeyNames[] = {
    L"START", L"LBUTTON", L"RBUTTON", L"CANCEL", L"MBUTTON", L"CLEAR", L"SHIFT", nullptr, L"CONTROL", L"MENU",
    L"PAUSE", L"CAPITAL", L"END", L"HOME", L"LEFT", L"UP", L"RIGHT", L"DOWN", L"SELECT", L"PRINT", L"EXECUTE",
    L"SNAPSHOT", L"INSERT", L"HELP", L"NUMPAD0", L"NUMPAD1", L"NUMPAD2", L"NUMPAD3", L"NUMPAD4", L"NUMPAD5",
    L"NUMPAD6", L"NUMPAD7", L"NUMPAD8", L"NUMPAD9", L"MULTIPLY", L"ADD", L"SEPARATOR", L"SUBTRACT", L"DECIMAL",
    L"DIVIDE", L"F1", L"F2", L"F3", L"F4", L"F5", L"F6", L"F7", L"F8", L"F9", L"F10", L"F11", L"F12", L"F13", L"F14",
    L"F15", L"F16", L"F17", L"F18", L"F19", L"F20", L"F21", L"F22", L"F23", L"F24", L"NUMLOCK", L"SCROLL",
    L"PAGEUP", L"PAGEDOWN", L"NUMPAD_SPACE", L"NUMPAD_TAB", L"NUMPAD_ENTER", L"NUMPAD_F1", L"NUMPAD_F2",
    L"NUMPAD_F3", L"NUMPAD_F4", L"NUMPAD_HOME", L"NUMPAD_LEFT", L"NUMPAD_UP", L"NUMPAD_RIGHT", L"NUMPAD_DOWN",
    L"NUMPAD_PAGEUP", L"NUMPAD_PAGEDOWN", L"NUMPAD_END", L"NUMPAD_BEGIN", L"NUMPAD_INSERT", L"NUMPAD_DELETE",
    L"NUMPAD_EQUAL", L"NUMPAD_MULTIPLY", L"NUMPAD_ADD", L"NUMPAD_SEPARATOR", L"NUMPAD_SUBTRACT", L"NUMPAD_DECIMAL",
};
// Holds the table to one entry per code, but cannot notice two entries in the wrong order.
static_assert(sizeof(kSpecialKeyNames) / sizeof(kSpecialKeyNames[0]) == 92, "key codes 300 to 391");

constexpr int kKeyBack = 8;
constexpr int kKeyDelete = 127;
// These three must stay consecutive, since tKeyComboText tests them as one range.
constexpr int kKeyShift = 306;
constexpr int kKeyAlt = 307;
constexpr int kKeyControl = 308;
}  // namespace

const wchar_t* tSpecialKeyName(int nKeyCode)
{
    if (nKeyCode < 300 || nKeyCode > 391)
        return nullptr;
    return kSpecialKeyNames[nKeyCode - 300];
}

wxFont tDefaultInterfaceFont()
{
    // Before start-up registered the interface items the toolkit's font applies.
    if (g_Options.m_aUIConfig.empty())
        return wxNullFont;
    const tsUIConfig ui = GetUIConfig(g_Options, g_guidUIItemDefault);
    return wxFont(static_cast<int>(ui.m_fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                  ui.m_sFont, static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding)));
}

wxBEGIN_EVENT_TABLE(CKeyboardShortcutChooser, wxTextCtrl)
    EVT_KEY_DOWN(CKeyboardShortcutChooser::OnKeyDown)
    EVT_KEY_UP(CKeyboardShortcutChooser::OnKeyUp)
wxEND_EVENT_TABLE()

CKeyboardShortcutChooser::CKeyboardShortcutChooser(int nKeyCode, bool bControl, bool bAlt, bool bShift,
                                                   wxWindow* pParent, wxWindowID id, const wxString& sValue,
                                                   const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(pParent, id, sValue, pos, size, 0), m_nKeyCode(nKeyCode), m_bControl(bControl), m_bAlt(bAlt),
      m_bShift(bShift)
{
    const wxFont font = tDefaultInterfaceFont();
    if (font.IsOk())
        SetFont(font);
}

void CKeyboardShortcutChooser::SetShortcut(int nKeyCode, bool bControl, bool bAlt, bool bShift)
{
    m_nKeyCode = nKeyCode;
    m_bControl = bControl;
    m_bAlt = bAlt;
    m_bShift = bShift;
    // From here a plain key is ignored until a modifier, Back or Delete reopens the field, even
    // when nKeyCode is -1.
    m_bComplete = true;
    UpdateText();
}

std::wstring tKeyComboText(int nKeyCode, bool bControl, bool bAlt, bool bShift, bool bNameModifierKeys,
                           const wchar_t* sNoKey)
{
    std::wstring s;
    if (bControl)
        s += L"Ctrl+";
    if (bAlt)
        s += L"Alt+";
    if (bShift)
        s += L"Shift+";
    switch (nKeyCode)
    {
    case kKeyBack: return s + L"BACK";
    case 9: return s + L"TAB";
    case 13: return s + L"RETURN";
    case 27: return s + L"ESCAPE";
    case 32: return s + L"SPACE";
    case kKeyDelete: return s + L"DELETE";
    // The prefixes stay: Ctrl with an empty sNoKey gives "Ctrl+". sNoKey must not be null here.
    case -1: return s + sNoKey;
    default: break;
    }
    if ((nKeyCode >= '0' && nKeyCode <= '9') || (nKeyCode >= 'A' && nKeyCode <= 'Z'))
        return s + static_cast<wchar_t>(nKeyCode);
    // Code 306 gives SHIFT with bNameModifierKeys and "<306>" without; 307 gives "<307>" either
    // way, as its table entry is null.
    const bool bModifier = nKeyCode >= kKeyShift && nKeyCode <= kKeyControl;
    if (const wchar_t* sName = bModifier && !bNameModifierKeys ? nullptr : tSpecialKeyName(nKeyCode))
        return s + sName;
    return s + L"<" + std::to_wstring(nKeyCode) + L">";
}

std::wstring CKeyboardShortcutChooser::GetText(int nKeyCode, bool bControl, bool bAlt, bool bShift)
{
    return tKeyComboText(nKeyCode, bControl, bAlt, bShift, false, L"");
}

void CKeyboardShortcutChooser::UpdateText() { SetValue(GetText(m_nKeyCode, m_bControl, m_bAlt, m_bShift)); }

// The event is not skipped, which keeps the text control from inserting the character. Pressing
// Ctrl shows "Ctrl+"; K then stores 75 and completes "Ctrl+K"; K repeating while held changes
// nothing, because the combination is already complete.
void CKeyboardShortcutChooser::OnKeyDown(wxKeyEvent& event)
{
    const int k = event.GetKeyCode();
    const bool bModifier = k == kKeyShift || k == kKeyAlt || k == kKeyControl;
    // Back and Delete empty the field, so neither can be chosen by pressing it. With m_bComplete
    // false the next plain key counts even without a modifier.
    if (k == kKeyBack || k == kKeyDelete)
    {
        m_nKeyCode = -1;
        m_bControl = m_bAlt = m_bShift = m_bComplete = false;
    }
    else if (!m_bComplete)
    {
        if (!bModifier)
        {
            m_nKeyCode = k;
            m_bComplete = true;
        }
        else if (k == kKeyShift)
            m_bShift = true;
        else if (k == kKeyAlt)
            m_bAlt = true;
        else
            m_bControl = true;
    }
    else if (bModifier)
    {
        // A modifier after a complete combination starts a new one with that modifier alone: after
        // Ctrl+K, pressing Shift shows "Shift+".
        m_bShift = k == kKeyShift;
        m_bAlt = k == kKeyAlt;
        m_bControl = k == kKeyControl;
        m_bComplete = false;
        m_nKeyCode = -1;
    }
    UpdateText();
}

void CKeyboardShortcutChooser::OnKeyUp(wxKeyEvent& event)
{
    const int k = event.GetKeyCode();
    // Releases count just while the combination is open. Once it is complete, the flags must
    // survive the fingers leaving the keys, or Ctrl+K would turn into K.
    if (!m_bComplete)
    {
        if (k == kKeyShift)
            m_bShift = false;
        else if (k == kKeyAlt)
            m_bAlt = false;
        else if (k == kKeyControl)
            m_bControl = false;
    }
    UpdateText();
}
