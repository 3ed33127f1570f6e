// The compact search field: a search icon at the left of a text field, in a
// thin-bordered panel. The owner handles the field and the icon button by
// their identifiers.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class CTextCtrl;
class wxBitmapButton;
class wxSizeEvent;

// CSearchBox keeps the icon vertically centred 2 pixels from the left edge
// and gives the text field the rest of the box at full height.
class CSearchBox : public wxPanel
{
public:
    CSearchBox(wxWindow* pParent, wxWindowID idText, wxWindowID idButton);
    ~CSearchBox() override;

    void OnSize(wxSizeEvent& event);

    CTextCtrl* m_pText = nullptr;
    wxBitmapButton* m_pButton = nullptr;
    // Invalid (0 by 0) when the icon file could not be read.
    wxBitmap m_Icon;

private:
    wxDECLARE_EVENT_TABLE();
};
