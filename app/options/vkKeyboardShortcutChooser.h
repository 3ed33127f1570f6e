// The one-line field in which the user defines a keyboard shortcut by
// pressing it, the names of the toolkit's key codes and the font of the
// default interface item that the option pages use.
#pragma once

#include <wx/textctrl.h>

#include <string>

class wxFont;
class wxKeyEvent;

// The toolkit's name of a special key code (300 to 391) without its prefix;
// null for other codes and for 307, whose constant has no name of its own
// in the lists that use this table.
const wchar_t* tSpecialKeyName(int nKeyCode);

// A key combination as the option pages show it, such as "Ctrl+Shift+K":
// the modifiers' prefixes, then the key's name; sNoKey stands for the code
// -1. The shortcut list names the shift and control keys themselves
// (bNameModifierKeys); the chooser shows modifiers only by their prefixes.
std::wstring tKeyComboText(int nKeyCode, bool bControl, bool bAlt, bool bShift, bool bNameModifierKeys,
                           const wchar_t* sNoKey);

// The default interface item's face and size (cut to whole points) in the
// default family, normal style and weight, without underline, in the
// encoding of the current text encoding; the null font before start-up
// registered the interface items.
wxFont tDefaultInterfaceFont();

// CKeyboardShortcutChooser shows the keys held and pressed as a combination
// such as Ctrl+Shift+K and inserts nothing the user types. The owner reads
// the members back.
class CKeyboardShortcutChooser : public wxTextCtrl
{
public:
    CKeyboardShortcutChooser(int nKeyCode, bool bControl, bool bAlt, bool bShift, wxWindow* pParent, wxWindowID id,
                             const wxString& sValue = wxString(), const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize);

    // Starts in the complete state and shows the combination.
    void SetShortcut(int nKeyCode, bool bControl, bool bAlt, bool bShift);
    void UpdateText();
    // The text UpdateText shows for a combination.
    static std::wstring GetText(int nKeyCode, bool bControl, bool bAlt, bool bShift);

    // The toolkit's key code; -1 for none.
    int m_nKeyCode;
    bool m_bControl;
    bool m_bAlt;
    bool m_bShift;
    // A key, not only modifiers, has been chosen.
    bool m_bComplete = true;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    wxDECLARE_EVENT_TABLE();
};
