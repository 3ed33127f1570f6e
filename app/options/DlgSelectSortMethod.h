// The sort-method chooser: picks one registered sort plug-in or one of a
// document's sort methods from a list and answers only its index.
#pragma once

#include <wx/dialog.h>

class tcDocument;
class wxListCtrl;
class wxListEvent;

enum
{
    ID_SELECTSORTMETHOD_LIST = 9199
};

// The modes of CDlgSelectSortMethod; any mode but 2 lists the document's
// sort methods.
enum
{
    SELECTSORT_SORTMETHODS = 1,
    SELECTSORT_PLUGINS = 2
};

// CDlgSelectSortMethod: after ShowModal the choice counts only when the
// result is not wxID_CANCEL and m_nSelected is not negative.
class CDlgSelectSortMethod : public wxDialog
{
public:
    // A null help text shows the mode's own help; a negative initial row
    // selects the first one.
    CDlgSelectSortMethod(tcDocument* pDoc, wxWindow* pParent, int nMode, int nInitial,
                         const wchar_t* sHelp = nullptr);

    int m_nSelected = -1;
    tcDocument* m_pDoc = nullptr;
    wxListCtrl* m_pList = nullptr;

private:
    void OnSelected(wxListEvent& event);
    void AddRow(long nRow, const wxString& s0, const wxString& s1, const wxString* ps2, long nInitial);

    wxDECLARE_EVENT_TABLE();
};
