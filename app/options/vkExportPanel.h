// The base of every exporter's option page in the export options dialog.
#pragma once

#include <wx/panel.h>

// CExportPanel is one exporter's option page. After the options were
// accepted (or at once without a user), the export calls OnOK on every page
// in the order the pages were added; a page takes over what its controls
// hold there.
class CExportPanel : public wxPanel
{
public:
    // A child of the parent (the dialog's notebook), default position and
    // size, tab traversal between its controls.
    explicit CExportPanel(wxWindow* pParent);

    // Does nothing here.
    virtual void OnOK();
};
