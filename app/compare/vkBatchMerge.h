// The batch-merge page of the compare dialog: which items to process and
// what to do with each kind, and the button that runs the batch.
#pragma once

#include <wx/panel.h>

class CDlgCompare;
class tcDocument;
class wxButton;
class wxCheckBox;
class wxCommandEvent;

struct tsBatchMergeOptions
{
    // Only the selected rows' items, else all items.
    bool bSelection = false;
    bool bAddAll = true;
    bool bReplaceAllAlways = false;
    // Replace only where the other entry is newer.
    bool bReplaceAll = false;
    bool bMergeAll = false;
};

class CBatchMerge : public wxPanel
{
public:
    CBatchMerge(CDlgCompare* pDialog, wxWindow* pParent);
    void Init(tcDocument* pDoc);
    void OnCheck(wxCommandEvent& event);
    void OnDoBatchMerge(wxCommandEvent& event);

    tsBatchMergeOptions m_Options;
    CDlgCompare* m_pDialog;
    wxCheckBox* m_pSelectionCheck = nullptr;
    wxCheckBox* m_pAddAllCheck = nullptr;
    wxCheckBox* m_pReplaceAllAlwaysCheck = nullptr;
    wxCheckBox* m_pReplaceAllCheck = nullptr;
    wxCheckBox* m_pMergeAllCheck = nullptr;
    wxButton* m_pDoBatchMergeButton = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
