/*
 * Lays out an OK and Cancel row for a modal dialog; the buttons use the stock ids wxID_OK and
 * wxID_CANCEL, so wxDialog's own handling ends the dialog and returns the id, with no event table
 * needed.
 */
#include "options/vkWidgetDialog.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLocalisation.h"

#include <wx/button.h>
#include <wx/sizer.h>

CWidgetDialog::CWidgetDialog(wxWindow* pParent, wxWindowID id, const wxString& sTitle, const wxPoint& pos,
                             const wxSize& size, long nStyle)
    : wxDialog(pParent, id, sTitle, pos, size, nStyle)
{
    tcDebugInfo debug("CWidgetDialog");
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(new wxButton(this, wxID_OK, tLocText("DIALOG_OK")), 0, wxALIGN_CENTRE | wxALL, 4);
    pRow->Add(new wxButton(this, wxID_CANCEL, tLocText("Cancel")), 0, wxALIGN_CENTRE | wxALL, 4);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pRow, 0, wxALIGN_CENTRE_HORIZONTAL);
    SetSizer(pSizer);
}

CWidgetDialog::~CWidgetDialog() = default;
