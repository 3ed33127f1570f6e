// The duplicate finder window: a modeless dialog whose one panel lists the
// duplicate groups of the last run, edits the finder options and reruns it.
#pragma once

#include "foundation/vkUIControlMap.h"

#include <wx/dialog.h>
#include <wx/panel.h>

class CDupFinderController;
class CDupFinderPanel;
class wxListCtrl;
class wxListEvent;

// CDlgDupFinder is the dialog; its close box and its button only hide it.
class CDlgDupFinder : public wxDialog
{
public:
    CDlgDupFinder(wxWindow* pParent, CDupFinderController* pController);
    ~CDlgDupFinder() override;

    CDupFinderPanel* GetPanel() const { return m_pPanel; }

private:
    CDupFinderController* m_pController;
    CDupFinderPanel* m_pPanel = nullptr;
};

// CDupFinderPanel holds the list ("List"), "Re-apply" ("Apply"), the option
// rows and the help text.
class CDupFinderPanel : public wxPanel
{
public:
    CDupFinderPanel(wxWindow* pParent, CDupFinderController* pController);
    ~CDupFinderPanel() override;

    wxListCtrl* GetDuplicateListCtrl() const;
    void OnListItemSelected(wxListEvent& event);
    void OnCommandGeneric(wxCommandEvent& event);

    tcUIControlMap m_ControlMap;

private:
    CDupFinderController* m_pController;
};
