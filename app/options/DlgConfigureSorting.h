// The sorting configuration: which sort method each section uses, and the
// document's sort methods themselves (add, rename, delete, configure, load
// and save). Every change goes to the document at once.
#pragma once

#include "foundation/vkDebug.h"

#include <wx/dialog.h>
#include <wx/panel.h>

class tcDocument;
class tcLanguage;
class tcSortMethod;
class wxButton;
class wxListCtrl;
class wxListEvent;

enum
{
    ID_SORTCFG_SORTMETHODS = 9200,
    ID_SORTCFG_LANGUAGES = 9201,
    ID_SORTCFG_SELECT = 9202,
    ID_SORTCFG_NOSORT = 9203,
    ID_SORTCFG_RESORT = 9204,
    ID_SORTCFG_ADD = 9205,
    ID_SORTCFG_RENAME = 9206,
    ID_SORTCFG_DELETE = 9207,
    ID_SORTCFG_CONFIGURE = 9208,
    ID_SORTCFG_LOAD = 9209,
    ID_SORTCFG_SAVE = 9210
};

// CSortingConfig is constructed empty and built by Init.
class CSortingConfig : public wxPanel
{
public:
    explicit CSortingConfig(wxWindow* pParent);
    ~CSortingConfig() override;

    // The document must not be null.
    void Init(tcDocument* pDoc);

    tcDocument* m_pDoc = nullptr;
    wxListCtrl* m_pSortMethodList = nullptr;
    wxListCtrl* m_pLanguageList = nullptr;
    wxButton* m_pBtnSelect = nullptr;
    wxButton* m_pBtnNoSort = nullptr;
    wxButton* m_pBtnResort = nullptr;
    wxButton* m_pBtnAdd = nullptr;
    wxButton* m_pBtnRename = nullptr;
    wxButton* m_pBtnDelete = nullptr;
    wxButton* m_pBtnConfigure = nullptr;
    wxButton* m_pBtnLoad = nullptr;
    wxButton* m_pBtnSave = nullptr;
    int m_nSelectedSortMethod = -1;
    int m_nSelectedLanguage = -1;

    void RefreshLanguageList();
    void UpdateLanguageButtons();

    void OnSortMethodSelected(wxListEvent& event);
    void OnLanguageSelected(wxListEvent& event);
    void OnChange(wxCommandEvent& event);
    void OnNoSort(wxCommandEvent& event);
    void OnResort(wxCommandEvent& event);
    void OnAddSortMethod(wxCommandEvent& event);
    void OnRenSortMethod(wxCommandEvent& event);
    void OnDelSortMethod(wxCommandEvent& event);
    void OnConfigureSortMethod(wxCommandEvent& event);
    void OnLoadSortMethod(wxCommandEvent& event);
    void OnSaveSortMethod(wxCommandEvent& event);

private:
    tcLanguage* SelectedSection() const;
    tcSortMethod* SelectedSortMethod() const;
    bool SelectedIsConfigurable() const;
    void AppendSortMethodRow(int nIndex);
    wxString SectionSortText(tcLanguage* pSection) const;
    void SortingChanged();

    wxDECLARE_EVENT_TABLE();
};

// CDlgConfigureSorting shows the panel with a close button; the caller
// shows it modally and deletes it.
class CDlgConfigureSorting : public wxDialog
{
public:
    CDlgConfigureSorting(wxWindow* pParent, tcDocument* pDoc, const wxSize& size);
    ~CDlgConfigureSorting() override;

    tcDebugContext m_DebugContext{L"DlgConfigureSorting"};
    tcDocument* m_pDoc = nullptr;
    CSortingConfig* m_pPanel = nullptr;
};

// The size the frame gives the dialog for its own size: 620 x 440 until
// five times a side reaches 3726 (width) or 2646 (height), then 5/6 of it.
wxSize tConfigureSortingDialogSize(const wxSize& frameSize);
