// The Masks page of the schema and style editor: per style set, the masks
// that hide nodes by the items of an attribute list. GUI thread only.
#pragma once

#include <wx/panel.h>

class tcDocument;
class tcEvent;
class tcMask;
class tcStyles;
class wxButton;
class wxCheckListBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

// Control ids of the Masks page; the style-page tester finds them.
enum : int
{
    ID_MASKS_STYLESETS = 9962,
    ID_MASKS_MASKS = 9963,
    ID_MASKS_ADD = 9964,
    ID_MASKS_DELETE = 9965,
    ID_MASKS_ITEMS = 9966,
};

// CMasks is the notebook page on which the user keeps each style set's
// masks: which attribute list a mask names and which of its items hide a
// node. It changes only the model; tIsMasked decides visibility.
class CMasks : public wxPanel
{
public:
    explicit CMasks(wxWindow* pParent);
    ~CMasks() override;

    // Binds the page to the document, builds the controls and fills them.
    void Init(tcDocument* pDoc);

    void UpdateStyleSetList();
    void UpdateMaskList();
    void AddMaskRow(int nRow, tcMask* pMask);
    void UpdateMaskItems();

    void OnListStyleSets(wxListEvent& event);
    void OnListMasks(wxListEvent& event);
    void OnAddMask(wxCommandEvent& event);
    void OnDelMask(wxCommandEvent& event);
    void OnMaskItemChecked(wxCommandEvent& event);

    static void OnEvent(tcEvent* pEvent, void* pContext, void* pArg1, void* pArg2);

    tcDocument* m_pDoc = nullptr;
    wxListCtrl* m_pListStyleSets = nullptr;
    int m_nCurStyleSet = -1;
    wxListCtrl* m_pListMasks = nullptr;
    int m_nCurMask = -1;
    wxButton* m_pButtonAdd = nullptr;
    wxButton* m_pButtonDel = nullptr;
    wxCheckListBox* m_pCheckListItems = nullptr;

private:
    // The current style set when its index is valid and its slot is not
    // empty; null otherwise.
    tcStyles* CurrentStyleSet() const;
    tcMask* CurrentMask() const;

    wxDECLARE_EVENT_TABLE();
};
