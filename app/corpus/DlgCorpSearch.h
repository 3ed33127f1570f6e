// The concordance panel of a language section: the query box, the result
// grid that shows the corpus's current search, progress, pause, sampling,
// copying, usage examples and the word list.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>
#include <vector>

class CCorpus;
class CCorpusSearch;
class tiSectionFace;
class CTextCtrl;
class tcDocument;
class tcNode;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxGrid;
class wxGridEvent;
class wxSpinCtrl;
class wxSpinEvent;

// Command ids of the panel and of its configuration dialog.
enum
{
    ID_CORPUS_SEARCH = 19049,
    ID_CORPUS_CONFIGURE = 19050,
    ID_CORPUS_TEXTS_ADD_SINGLE = 19051,
    ID_CORPUS_TEXTS_ADD_MULTIPLE = 19052,
    ID_CORPUS_TEXTS_SELECT_ALL = 19053,
    ID_CORPUS_TEXTS_REMOVE = 19054,
    ID_CORPUS_PAUSE = 19055,
    ID_CORPUS_SORT_MOVE_UP = 19056,
    ID_CORPUS_SORT_MOVE_DOWN = 19057,
    ID_CORPUS_ENCRYPT = 19058,
    ID_CORPUS_ENCRYPT_ALL = 19059,
    ID_CORPUS_QUERY = 19060,
    ID_CORPUS_AUTOSEARCH = 19061,
    ID_CORPUS_SAMPLE = 19062,
    ID_CORPUS_ADD_EXAMPLES = 19063,
    ID_CORPUS_COPY = 19064,
    ID_CORPUS_SAVE_WORDLIST = 19065,
    ID_CORPUS_TIMER = 19066,
};

// The rows a command works on: whole rows selected, then the rows of single
// selected cells, then the rows of selected blocks not listed yet.
std::vector<int> tGetSelectionFromGrid(wxGrid* pGrid);

// CDlgCorpSearch is the section's corpus page; it owns no corpus data.
class CDlgCorpSearch : public wxPanel
{
public:
    CDlgCorpSearch(CCorpus* pCorpus, wxWindow* pParent, tcDocument* pDocument, tiSectionFace* pSection);
    ~CDlgCorpSearch() override;

    // Builds the controls; called once the panel is in its notebook.
    void Init();
    void StartSearch(const wxString& sQuery);
    // The refresh timer runs again until the current search has ended and
    // its last results are shown; call after a search starts, resumes or
    // is re-sorted.
    void PollSearch();
    // The selected entry's text; searched only with auto-search on.
    void SetSearchQuery(const wxString& sQuery, tcNode* pEntry);
    void SetAutoSearch(bool bAuto);
    bool GetAutoSearch() const { return m_bAutoSearch; }
    // The page was shown: the query box takes the focus.
    void OnSelected();
    // Refits the column widths after the section laid out its panes.
    void OnSize();
    void ShowSelection();
    void UpdateProgressInfo();
    void OnSearchPreDelete(CCorpusSearch* pSearch);

    wxGrid* GetGrid() const { return m_pGrid; }
    CTextCtrl* GetSearchBox() const { return m_pSearchBox; }
    wxButton* GetPauseButton() const { return m_pPause; }
    wxGauge* GetGauge() const { return m_pGauge; }
    // The refresh timer is running.
    bool IsPolling() const { return m_Timer.IsRunning(); }
    wxSpinCtrl* GetSampleControl() const { return m_pSample; }

    void OnSearch(wxCommandEvent& event);
    void OnConfigure(wxCommandEvent& event);
    void OnAutoSearch(wxCommandEvent& event);
    void OnSampleChanged(wxSpinEvent& event);
    void OnSaveWordlist(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnGridLabelClick(wxGridEvent& event);
    void OnAddExamples(wxCommandEvent& event);
    void OnCopySelection(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPanelSize(wxSizeEvent& event);

private:
    void CreateDataGrid();
    void StoreSampling();

    bool m_bAutoSearch = false;
    bool m_bBusy = false;
    bool m_bRefitPending = false;
    uint64_t m_uPreDeleteConnection = 0;
    CCorpus* m_pCorpus;
    tiSectionFace* m_pSection;
    CTextCtrl* m_pSearchBox = nullptr;
    tcDocument* m_pDocument;
    wxGrid* m_pGrid = nullptr;
    wxGauge* m_pGauge = nullptr;
    wxButton* m_pPause = nullptr;
    wxCheckBox* m_pAutoSearch = nullptr;
    wxSpinCtrl* m_pSample = nullptr;
    wxButton* m_pWordlist = nullptr;
    wxTimer m_Timer;

    wxDECLARE_EVENT_TABLE();
};
