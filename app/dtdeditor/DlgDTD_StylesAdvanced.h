// The smart-style tab of the styles page: the style's Lua modifier script.
// GUI thread only.
#pragma once

#include "gui/vkUIControlMap.h"

#include <wx/panel.h>

#include <map>
#include <string>

class CStyles;
class CTextCtrl;
class tcDocument;
class tcStyle;
class wxCommandEvent;

enum : int
{
    ID_STYLE_LUA_MODIFIER = 9961,
};

// CStylesAdvanced edits the Lua modifier script of the styles page's current
// style. The script is only stored here; the exporters run it through the
// document-trust gate. Its Previous and Next buttons are handled by the
// styles page.
class CStylesAdvanced : public wxPanel
{
public:
    explicit CStylesAdvanced(wxWindow* pParent);
    ~CStylesAdvanced() override;

    void Init(tcDocument* pDoc, CStyles* pStyles);
    // Refills the controls from the current style; writes nothing.
    void StylesChanged();

    void OnTextLuaModifier(wxCommandEvent& event);

    tcDocument* m_pDoc = nullptr;
    CStyles* m_pStyles = nullptr;
    bool m_bUpdating = false;
    CTextCtrl* m_pTextLuaModifier = nullptr;
    std::map<std::wstring, std::wstring> m_Tooltips;
    tcUIControlMap m_Controls;

private:
    tcStyle* Current() const;

    wxDECLARE_EVENT_TABLE();
};
