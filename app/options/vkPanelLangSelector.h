// The language chooser panel: a typed name searched in the language-tag
// registry at each keystroke, the matches listed, and an exact match taken
// into an embedded language selector that gives the code.
#pragma once

#include "foundation/vkDebug.h"

#include <wx/panel.h>

#include <string>

// An upper-cased copy of the text by the toolkit's full case mapping.
std::wstring tMakeUpperW(const std::wstring& sText);

class CWQLangSelector;
class tcEvent;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// Window identifiers of the name field and the match list.
enum
{
    ID_PANELLANGSELECTOR_NAME = 19299,
    ID_PANELLANGSELECTOR_LIST = 19300
};

// At most this many matches are listed.
constexpr int kPanelLangSelectorMaxRows = 200;

// CPanelLangSelector lets the user name a language by typing or by the
// selector; the owner reads m_sName and m_sCode after its dialog closed.
// The registry must be loaded before a panel is made.
class CPanelLangSelector : public wxPanel
{
public:
    explicit CPanelLangSelector(wxWindow* pParent);
    ~CPanelLangSelector() override;

    void lsOnName(wxCommandEvent& event);
    // A row clicked once is chosen; a row activated (double click, Return)
    // is chosen and the dialog's OK pressed, as is Return in the field.
    void lsOnListSelected(wxListEvent& event);
    void lsOnList(wxListEvent& event);
    void lsOnEnter(wxCommandEvent& event);
    static void lsOnEvt(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // What was typed, replaced by the selector's language name whenever the
    // selector has one.
    std::wstring m_sName;
    // The code of the selector's selection; empty when nothing is chosen.
    std::wstring m_sCode;
    // Set only while the panel itself drives the selector.
    bool m_bUpdating = false;

    wxTextCtrl* m_pName = nullptr;
    wxListCtrl* m_pList = nullptr;
    CWQLangSelector* m_pSelector = nullptr;
    wxTextCtrl* m_pCode = nullptr;
    wxStaticText* m_pInfo = nullptr;

private:
    void OnSelectorChanged();
    void ChooseRow(long nRow);
    // Presses OK of the dialog the panel is in (nothing in another window).
    void PressOK();

    tcDebugContext m_DebugContext{L"PanelLangSelector"};

    wxDECLARE_EVENT_TABLE();
};
