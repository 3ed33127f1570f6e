/*
 * Makes a bare child panel with an optional OnOK hook.
 */
#include "options/vkExportPanel.h"

CExportPanel::CExportPanel(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

// Empty rather than pure, so a page may omit it.
void CExportPanel::OnOK() {}
