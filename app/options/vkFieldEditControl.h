// The field edit control of the program and the overlay slot it shares with
// the XML editor: interface fonts, markup shortcuts (%b, %i, %u), the
// user's keyboard shortcuts, replace-as-you-type, completion with the Down
// key, an edit gate the owner answers before every change, a read-only look
// and the F12 overlay editor.
#pragma once

#include "foundation/vkGUID.h"

#include <wx/textctrl.h>

#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcEvent;
class wxWindow;
class wxKeyEvent;

// COverlayableControl is what the overlay editor sees of a field: the edit
// gate (a callback with the owner window and its data) and a way to write
// the editor's text back.
class COverlayableControl
{
public:
    // The gate: true lets the edit go ahead.
    typedef bool (*tfOverlayCallback)(wxWindow* pControl, void* pOwner);

    virtual ~COverlayableControl() = default;
    void SetOverlayCallback(tfOverlayCallback pfn, void* pOwner)
    {
        m_pfnOverlayCallback = pfn;
        m_pOverlayOwner = pOwner;
    }
    tfOverlayCallback GetOverlayCallback() const { return m_pfnOverlayCallback; }
    void* GetOverlayCallbackData() const { return m_pOverlayOwner; }
    // The window the gate is asked with.
    wxWindow* GetOverlayOwnerWindow() const { return m_pOwnerWindow; }
    void SetOverlayOwnerWindow(wxWindow* pWindow) { m_pOwnerWindow = pWindow; }
    // True without a callback.
    bool AskOverlayCallback(wxWindow* pControl) const
    {
        return !m_pfnOverlayCallback || m_pfnOverlayCallback(pControl, m_pOverlayOwner);
    }
    // The overlay editor writes its text back through this.
    virtual void SetValueFromOverlay(const wxString& sText) = 0;

protected:
    tfOverlayCallback m_pfnOverlayCallback = nullptr;
    void* m_pOverlayOwner = nullptr;
    wxWindow* m_pOwnerWindow = nullptr;
};

// The markup-shortcut maps are in options/vkMarkupShortcuts.h; the frame
// puts the defaults in when it is made.
// Looks the key up in the document's map, then in the defaults; true when
// one was found with a non-empty opening code.
bool Helper_CheckWXKeyEventForMarkup(const wxKeyEvent& event, tcDocument* pDoc, std::wstring& sOpening,
                                     std::wstring& sClosing);
// The text between the codes when the selection already carries them, else
// the selection wrapped in them; no selection: the opening code alone.
std::wstring tApplyMarkup(const std::wstring& sSelection, bool bHasSelection, const std::wstring& sOpening,
                          const std::wstring& sClosing);
// Where a $TAG$ shortcut writes its opening (false) or closing (true) tag
// without a selection: closing when the last opening of the tag before the
// caret lies after its last closing.
bool tTagShortcutWritesClosing(const std::wstring& sBefore, const std::wstring& sTag);

// The overlay command that F12, Ctrl+F12 and F13 send in single-line fields.
constexpr int ID_OVERLAY_COMMAND = 18959;

// CTextCtrl is the text field of the program, single-line or multi-line.
class CTextCtrl : public wxTextCtrl, public COverlayableControl
{
public:
    // nStyle holds the toolkit style (wxTE_MULTILINE for multi-line); a
    // read-only field gets the read-only look. A null GUID is the default
    // interface item.
    CTextCtrl(wxWindow* pParent, wxWindowID id, const wxString& sValue, const wxPoint& pos, const wxSize& size,
              long nStyle, bool bMarkupInsertion = false, const std::wstring& sFontName = std::wstring(),
              const _tGUID* pUIItem = nullptr, bool bReadOnly = false);
    ~CTextCtrl() override;

    // Whether the control was made with markup insertion on.
    bool HasMarkupInsertion() const { return m_bMarkupInsertion; }
    // Uses the font of that face (keeping the configured size); empty: the
    // interface item's face.
    void UseFont(const std::wstring& sFontName);
    const std::wstring& GetFontName() const { return m_sFontName; }
    // The caller's completion values, kept by pointer (null: none).
    void SetDropdownValues(const std::vector<std::wstring>* paValues) { m_paDropdownValues = paValues; }
    void SetReadOnly(bool bReadOnly);
    bool IsReadOnlyField() const { return m_bReadOnly; }
    void InsertMarkup(const std::wstring& sOpening, const std::wstring& sClosing);
    // Re-applies the interface font of the control's item.
    void OnFontsChanged();
    void SetValueFromOverlay(const wxString& sText) override { SetValue(sText); }
    bool IsMultiLineField() const { return (GetWindowStyleFlag() & wxTE_MULTILINE) != 0; }
    // The field's own history of the user's edits (the toolkit keeps none
    // here): each change typed, pasted or undone is a step; a value the
    // program sets starts the history afresh, the same text set again does
    // not. Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z step through it in the field.
    bool CanUndo() const override;
    bool CanRedo() const override;
    void Undo() override;
    void Redo() override;
    // Every field forgets the edits made so far: an undo stops at the last
    // save.
    static void StopUndoAtSave();

protected:
    void DoSetValue(const wxString& sValue, int nFlags) override;
    // A one-line field is never placed narrower than its frame and padding.
    void DoSetSize(int x, int y, int nWidth, int nHeight, int nFlags) override;

private:
    void StepHistory(bool bRedo);
    bool HistoryIsCurrent() const;
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnOverlayCommand(wxCommandEvent& event);
    // Writes the text at the caret, replacing the selection.
    void WriteAtCaret(const wxString& sText);
    static void OnFontsEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    const std::vector<std::wstring>* m_paDropdownValues = nullptr;
    bool m_bReadOnly = false;
    bool m_bMarkupInsertion = false;
    _tGUID m_UIItem{};
    std::wstring m_sFontName;
    // The width of a one-line field's frame, padding and a character (none
    // for several lines).
    int m_nLeastWidth = 0;
    std::vector<wxString> m_asUndo;
    std::vector<wxString> m_asRedo;
    // The value the history last saw; a change from it is a step.
    wxString m_sShown;
    bool m_bStepping = false;
    unsigned m_nHistorySave = 0;
};

struct tsKeyboardShortcut;
// The user's shortcut that the key types in a field of pField's window, or
// null. A built-in shortcut on a key that an enabled item of the window's
// menus uses gives way to the menu (Ctrl+N stays New): bMenuRuns is set,
// the command is sent after the key and the field takes nothing; a key
// the user bound himself types his text.
const tsKeyboardShortcut* tFieldShortcutForKey(const wxKeyEvent& event, const wxWindow* pField, bool& bMenuRuns);
// A command key (Ctrl or Alt alone) that an enabled item of pField's window's
// menus has as its accelerator: that command is sent after the key and
// true is answered; the field takes nothing, and no edit gate is asked.
bool tFieldKeyRunsMenuCommand(const wxKeyEvent& event, const wxWindow* pField);
// The accelerator of the frame's menu item nID pressed in pDialog, a
// dialog that stays open over that frame: the command is sent to the frame
// after the key, the dialog keeps the keyboard, and true is answered.
bool tDialogKeyRunsFrameCommand(const wxKeyEvent& event, const wxWindow* pDialog, int nID);
// A field's own undo key (-1: Ctrl+Z) or redo key (1: Ctrl+Y, Ctrl+Shift+Z),
// taken as the toolkit's own fields take them; 0 for any other key and for
// one the user bound to a text of his own.
int tFieldHistoryKey(const wxKeyEvent& event);

// Whether the key passes every edit hook: tab, start, control, menu, pause,
// end, home, the arrows, select, page up and down and the system keys.
bool tIsNavigationOrModifierKey(int nKeyCode);
