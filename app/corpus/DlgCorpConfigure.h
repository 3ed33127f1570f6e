// The corpus configuration dialog: the texts of the corpus (add, remove,
// protect, right-to-left) and the order of the result sort columns.
#pragma once

#include <wx/dialog.h>
#include <wx/grid.h>

#include <string>
#include <vector>

class CCorpus;
class wxListCtrl;
class wxNotebook;

// CCheckBoxGrid is the texts grid: one click on the right-to-left column
// toggles the text's flag.
class CCheckBoxGrid : public wxGrid
{
public:
    CCheckBoxGrid(wxWindow* pParent, CCorpus* pCorpus);
    void OnCellLeftClick(wxGridEvent& event);

private:
    CCorpus* m_pCorpus;
    wxDECLARE_EVENT_TABLE();
};

// CDlgCorpConfigure works on the corpus directly; there is no OK or Cancel.
class CDlgCorpConfigure : public wxDialog
{
public:
    CDlgCorpConfigure(wxWindow* pParent, CCorpus* pCorpus);
    ~CDlgCorpConfigure() override;

    void OnAddSingle(wxCommandEvent& event);
    void OnAddMulti(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnEncrypt(wxCommandEvent& event);
    void OnEncryptAll(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);

    // Protects the texts at the indices with one password; texts already
    // protected are left as they are.
    void EncryptTexts(const std::vector<int>& aIndices);
    std::vector<int> GetSelected();
    void InitTextList();
    void InitSortList();

    wxNotebook* GetNotebook() const { return m_pNotebook; }
    CCheckBoxGrid* GetTextsGrid() const { return m_pTexts; }
    wxListCtrl* GetSortList() const { return m_pSortList; }
    bool HasSortOrderChanged() const { return m_bSortOrderChanged; }

private:
    wxNotebook* m_pNotebook = nullptr;
    CCheckBoxGrid* m_pTexts = nullptr;
    wxListCtrl* m_pSortList = nullptr;
    CCorpus* m_pCorpus;
    std::vector<int>* m_pSortOrder = nullptr;
    bool m_bSortOrderChanged = false;

    wxDECLARE_EVENT_TABLE();
};

// Asks for the password of protected texts; empty when cancelled.
std::wstring tAskCorpusTextPassword(wxWindow* pParent);
