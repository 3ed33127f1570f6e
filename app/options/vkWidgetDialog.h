// The OK/Cancel frame for one panel that its owner builds and inserts above
// the buttons.
#pragma once

#include <wx/dialog.h>

// CWidgetDialog makes only the button row; the owner inserts its panel at
// index 0 of the dialog's sizer, lays the dialog out and shows it modally.
class CWidgetDialog : public wxDialog
{
public:
    CWidgetDialog(wxWindow* pParent, wxWindowID id, const wxString& sTitle, const wxPoint& pos, const wxSize& size,
                  long nStyle);
    ~CWidgetDialog() override;
};
